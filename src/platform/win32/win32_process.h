// Process-wide duties of the Win32 backend: the arguments, and leaving the
// console as it was found on every way out (normal exit, Ctrl-C, Ctrl-Break,
// closing the console window), removing the interrupt file on the way. The
// state lives here, not in an object, because the console control handler
// runs on a thread of its own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <windows.h>

#include "platform/process.h"

namespace zorv::platform {

// Argument 0 is the program's full path (GetModuleFileNameA), the rest come
// from GetCommandLineA, split by SplitCommandLine.
std::vector<std::string> ProcessArguments();

// The processors of the process's affinity mask, at least 1.
std::size_t AffinityProcessors();

// Installs the console control handler: Ctrl-C, Ctrl-Break, closing the
// console, log-off and shut-down restore the console, remove the interrupt
// file and end the process with 130. Also keeps the system from asking the
// user about a drive without a medium.
void InstallExitHandlers();

// The console output to put back at the end: its handle, the attribute at
// the cursor at start and the output code page.
void RememberConsoleOutput(HANDLE output, WORD attribute, UINT codePage);
// The file to remove on an interrupt; empty clears it.
void RemoveOnInterruptName(std::string_view name);

// Puts the attribute and the code page back; harmless when called again.
void RestoreConsoleState();

// The process on the host: the arguments it was made with
// (ProcessArguments), the end that restores the console first, the
// interrupt file, the processors of the affinity mask, the clock.
class Win32Process final : public Process {
 public:
  explicit Win32Process(std::vector<std::string> arguments);

  std::vector<std::string> Arguments() override { return arguments_; }
  [[noreturn]] void Exit(int code) override;
  void RemoveOnInterrupt(std::string_view name) override;
  // Asked anew each time (AffinityProcessors).
  std::size_t UsableCores() override;
  // Console control events come on a thread of their own; nothing to do.
  void PrepareWorkerThread() override {}
  LocalTime Now() override;
  void Sleep(int milliseconds) override;

 private:
  std::vector<std::string> arguments_;
};

}  // namespace zorv::platform
