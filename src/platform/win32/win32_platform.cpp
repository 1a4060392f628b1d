#include "platform/win32/win32_platform.h"

#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "platform/host_platform.h"

namespace zorv::platform {

namespace {

// Runs before the console is built, so the handler is there before the
// console is changed.
std::vector<std::string> PrepareProcess() {
  // Also turns off the system's critical-error boxes, so a drive without a medium fails the call
  // instead of waiting on a dialog.
  InstallExitHandlers();
  return ProcessArguments();
}

}  // namespace

Win32Platform::Win32Platform()
    : process_(PrepareProcess()),
      console_(::GetStdHandle(STD_OUTPUT_HANDLE), ::GetStdHandle(STD_ERROR_HANDLE),
               ::GetStdHandle(STD_INPUT_HANDLE)) {}

Win32Platform::~Win32Platform() { RestoreConsoleState(); }

// The parameters go unused because the constructor takes the command line from the system and puts
// the module's path in place of its first part.
std::unique_ptr<Platform> NewHostPlatform(int, char**) { return std::make_unique<Win32Platform>(); }

}  // namespace zorv::platform
