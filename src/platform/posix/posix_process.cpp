#include "platform/posix/posix_process.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

namespace zorv::platform {

namespace {

constexpr int kExitSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGTERM};
constexpr char kColorReset[] = "\x1b[0m";

// Written outside handlers only while the exit signals are blocked.
termios g_terminalMode;
volatile sig_atomic_t g_terminalFd = -1;
volatile sig_atomic_t g_colorsChanged = 0;
char g_removePath[PATH_MAX + 1];

// Blocks the exit signals for the life of the object, so a handler never
// sees state half written.
class ExitSignalsBlocked {
 public:
  ExitSignalsBlocked() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kExitSignals) sigaddset(&set, sig);
    sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~ExitSignalsBlocked() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
  ExitSignalsBlocked(const ExitSignalsBlocked&) = delete;
  ExitSignalsBlocked& operator=(const ExitSignalsBlocked&) = delete;

 private:
  sigset_t old_;
};

void OnExitSignal(int sig) {
  RestoreConsoleState();
  if (g_removePath[0] != '\0') ::unlink(g_removePath);
  ::_exit(128 + sig);
}

void RestoreAtExit() { RestoreConsoleState(); }

}  // namespace

void OpenMissingStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1) continue;
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

void InstallExitHandlers() {
  struct sigaction action {};
  action.sa_handler = OnExitSignal;
  sigemptyset(&action.sa_mask);
  for (int sig : kExitSignals) sigaddset(&action.sa_mask, sig);
  for (int sig : kExitSignals) sigaction(sig, &action, nullptr);
  std::atexit(RestoreAtExit);
}

void RememberTerminalMode(int fd, const termios& mode) {
  ExitSignalsBlocked blocked;
  g_terminalMode = mode;
  g_terminalFd = fd;
}

void RememberColorsChanged() { g_colorsChanged = 1; }

void RemoveOnInterruptPath(std::string_view hostPath) {
  ExitSignalsBlocked blocked;
  const std::size_t length = std::min(hostPath.size(), sizeof g_removePath - 1);
  std::memcpy(g_removePath, hostPath.data(), length);
  g_removePath[length] = '\0';
}

void RestoreConsoleState() {
  if (g_terminalFd >= 0) ::tcsetattr(g_terminalFd, TCSANOW, &g_terminalMode);
  if (g_colorsChanged != 0) {
    g_colorsChanged = 0;
    [[maybe_unused]] ssize_t ignored = ::write(STDOUT_FILENO, kColorReset, sizeof kColorReset - 1);
  }
}

std::string ExecutablePath(const char* argv0) {
  char buffer[PATH_MAX + 1];
  const ssize_t length = ::readlink("/proc/self/exe", buffer, PATH_MAX);
  if (length > 0) return std::string(buffer, static_cast<std::size_t>(length));
  if (argv0 != nullptr && ::realpath(argv0, buffer) != nullptr) return buffer;
  return argv0 != nullptr ? argv0 : "";
}

}  // namespace zorv::platform
