#include "platform/win32/win32_process.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "platform/command_line.h"
#include "platform/win32/win32_clock.h"

namespace zorv::platform {

namespace {

constexpr UINT kInterruptExitCode = 130;

// Guarded by g_lock (statically ready, so no call order matters): the
// control handler reads what the main thread writes.
SRWLOCK g_lock = SRWLOCK_INIT;
HANDLE g_consoleOutput = nullptr;
WORD g_startAttribute = 0;
UINT g_startCodePage = 0;
char g_removeName[MAX_PATH + 1];

class Locked {
 public:
  Locked() { ::AcquireSRWLockExclusive(&g_lock); }
  ~Locked() { ::ReleaseSRWLockExclusive(&g_lock); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
};

BOOL WINAPI OnControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      break;
    default:
      return FALSE;
  }
  // Held until the process is gone, so the main thread changes nothing
  // meanwhile.
  ::AcquireSRWLockExclusive(&g_lock);
  if (g_consoleOutput != nullptr) {
    ::SetConsoleTextAttribute(g_consoleOutput, g_startAttribute);
    ::SetConsoleOutputCP(g_startCodePage);
  }
  if (g_removeName[0] != '\0') ::DeleteFileA(g_removeName);
  ::ExitProcess(kInterruptExitCode);
}

std::string ModulePath() {
  std::string path(MAX_PATH, '\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

}  // namespace

std::size_t AffinityProcessors() {
  DWORD_PTR process = 0, system = 0;
  if (!::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system)) return 1;
  return std::max<std::size_t>(static_cast<std::size_t>(std::popcount(process)), 1);
}

std::vector<std::string> ProcessArguments() {
  std::vector<std::string> arguments = SplitCommandLine(::GetCommandLineA());
  // The command line's first part is the program as it was started.
  if (arguments.empty()) {
    arguments.push_back(ModulePath());
  } else {
    arguments.front() = ModulePath();
  }
  return arguments;
}

void InstallExitHandlers() {
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  ::SetConsoleCtrlHandler(OnControl, TRUE);
}

void RememberConsoleOutput(HANDLE output, WORD attribute, UINT codePage) {
  Locked locked;
  g_consoleOutput = output;
  g_startAttribute = attribute;
  g_startCodePage = codePage;
}

void RemoveOnInterruptName(std::string_view name) {
  Locked locked;
  // A name too long to keep whole is not kept at all: a cut one could name
  // another file.
  const std::size_t length = name.size() < sizeof g_removeName ? name.size() : 0;
  std::memcpy(g_removeName, name.data(), length);
  g_removeName[length] = '\0';
}

void RestoreConsoleState() {
  Locked locked;
  if (g_consoleOutput == nullptr) return;
  ::SetConsoleTextAttribute(g_consoleOutput, g_startAttribute);
  ::SetConsoleOutputCP(g_startCodePage);
}

Win32Process::Win32Process(std::vector<std::string> arguments)
    : arguments_(std::move(arguments)) {}

void Win32Process::Exit(int code) {
  RestoreConsoleState();
  ::ExitProcess(static_cast<UINT>(code));
}

void Win32Process::RemoveOnInterrupt(std::string_view name) { RemoveOnInterruptName(name); }

std::size_t Win32Process::UsableCores() { return AffinityProcessors(); }

LocalTime Win32Process::Now() { return Win32LocalTime(); }

void Win32Process::Sleep(int milliseconds) { Win32Sleep(milliseconds); }

}  // namespace zorv::platform
