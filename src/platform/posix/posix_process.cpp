#include "platform/posix/posix_process.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <termios.h>
#include <sys/resource.h>
#include <unistd.h>

#include "platform/posix/posix_clock.h"
#include "platform/posix/posix_console.h"
#include "platform/posix/posix_usable_cores.h"

namespace zorv::platform {

namespace {

constexpr int kExitSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGTERM};
constexpr int kJobSignals[] = {SIGTSTP, SIGCONT};
constexpr std::string_view kColorReset = "\x1b[0m";
// xterm's title stack: save the title shown, and show the saved one again.
constexpr std::string_view kTitleSave = "\x1b[22;0t";
constexpr std::string_view kTitleRestore = "\x1b[23;0t";

// A sequence kept for a signal handler to write again. One too long to keep
// is not written again.
class KeptSequence {
 public:
  void Keep(std::string_view sequence) {
    length_ = sequence.size() <= sizeof bytes_ ? sequence.size() : 0;
    std::memcpy(bytes_, sequence.data(), length_);
  }
  [[nodiscard]] std::string_view view() const { return {bytes_, length_}; }

 private:
  char bytes_[512];
  std::size_t length_ = 0;
};

// Written outside handlers only while the handled signals are blocked.
volatile sig_atomic_t g_keyboardFd = -1;
volatile sig_atomic_t g_keyModeOn = 0;
termios g_foundMode;  // the mode key mode replaced, put back on leaving it
termios g_keyMode;
KeptSequence g_colors;
volatile sig_atomic_t g_colorsShown = 0;
KeptSequence g_title;
volatile sig_atomic_t g_titleSaved = 0;
volatile sig_atomic_t g_lineOpen = 0;
char g_removePath[PATH_MAX + 1];

// Console output held back while standard output is no terminal. The
// bytes from g_heldSent to g_heldLength count as written and are still to
// go out: a handler writes them before the process ends or stops, as far as
// standard output takes them without waiting. While g_heldBusy is set the
// main path is changing or writing them, and a handler leaves them to it:
// one that ends the process notes its signal in g_deferredSignal, raised
// again as soon as the main path is done, so that no byte goes out twice and
// a write that waits for a reader does not hold the signal back.
char g_held[16384];
volatile sig_atomic_t g_heldSent = 0;
volatile sig_atomic_t g_heldLength = 0;
volatile sig_atomic_t g_heldBusy = 0;
volatile sig_atomic_t g_deferredSignal = 0;

// Marks the held output busy for the life of the object, and raises a
// signal deferred meanwhile at its end.
class HeldOutputBusy {
 public:
  HeldOutputBusy() {
    g_heldBusy = 1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
  }
  ~HeldOutputBusy() {
    std::atomic_signal_fence(std::memory_order_seq_cst);
    g_heldBusy = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (const int sig = g_deferredSignal; sig != 0) {
      g_deferredSignal = 0;
      ::raise(sig);
    }
  }
  HeldOutputBusy(const HeldOutputBusy&) = delete;
  HeldOutputBusy& operator=(const HeldOutputBusy&) = delete;
};

// The signals this process handles.
sigset_t HandledSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kExitSignals) sigaddset(&set, sig);
  for (int sig : kJobSignals) sigaddset(&set, sig);
  return set;
}

// Blocks every handled signal for the life of the object, so a handler
// never sees state half written.
class HandledSignalsBlocked {
 public:
  HandledSignalsBlocked() {
    const sigset_t set = HandledSignals();
    sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~HandledSignalsBlocked() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
  HandledSignalsBlocked(const HandledSignalsBlocked&) = delete;
  HandledSignalsBlocked& operator=(const HandledSignalsBlocked&) = delete;

 private:
  sigset_t old_;
};

// Writes to the console on standard output; safe in a signal handler. A
// console that cannot be written to has nobody to tell.
void WriteConsole(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Whether the process may set the mode of the terminal on `fd` and read
// from it: it is in the terminal's foreground process group, or the terminal
// is not its controlling one, where no job control stops it.
bool InForeground(int fd) {
  const pid_t group = ::tcgetpgrp(fd);
  return group == -1 || group == ::getpgrp();
}

termios KeyModeOf(const termios& found) {
  termios keys = found;
  keys.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  keys.c_iflag &= static_cast<tcflag_t>(~ICRNL);
  keys.c_cc[VMIN] = 1;
  keys.c_cc[VTIME] = 0;
  return keys;
}

// Sets key mode when the process is in the foreground and it is not on yet,
// or `again` (on continuing, since the shell puts its own mode on the
// terminal of a stopped job). Called with the handled signals blocked.
bool TakeKeyMode(bool again) {
  const int fd = g_keyboardFd;
  if (fd < 0 || !InForeground(fd)) return false;
  if (g_keyModeOn == 0) {
    if (::tcgetattr(fd, &g_foundMode) != 0) return true;
    g_keyMode = KeyModeOf(g_foundMode);
    g_keyModeOn = 1;
    again = true;
  }
  if (again) ::tcsetattr(fd, TCSANOW, &g_keyMode);
  return true;
}

// Puts back what RestoreConsoleState took away. Called with the handled
// signals blocked.
void ResumeConsoleState() {
  TakeKeyMode(true);
  if (g_titleSaved == 0 && !g_title.view().empty()) {
    WriteConsole(kTitleSave);
    WriteConsole(g_title.view());
    g_titleSaved = 1;
  }
  if (g_colorsShown == 0 && !g_colors.view().empty()) {
    WriteConsole(g_colors.view());
    g_colorsShown = 1;
  }
}

// Writes the held console output from a handler that runs while the main
// path is not writing it, each piece only when standard output can take it
// at once (a pipe takes PIPE_BUF bytes without waiting once poll says so):
// a reader that takes nothing cannot keep the process from ending.
void WriteHeldOutput() {
  auto sent = static_cast<std::size_t>(g_heldSent);
  const auto length = static_cast<std::size_t>(g_heldLength);
  while (sent < length) {
    pollfd out{STDOUT_FILENO, POLLOUT, 0};
    if (::poll(&out, 1, 0) != 1 || (out.revents & POLLOUT) == 0) break;
    const ssize_t n = ::write(STDOUT_FILENO, g_held + sent, std::min<std::size_t>(length - sent, PIPE_BUF));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  g_heldSent = static_cast<sig_atomic_t>(sent);
}

void OnExitSignal(int sig) {
  if (g_heldBusy != 0) {
    g_deferredSignal = sig;
    return;
  }
  WriteHeldOutput();
  RestoreConsoleState();
  if (g_lineOpen != 0) WriteConsole("\n");
  if (g_removePath[0] != '\0') ::unlink(g_removePath);
  ::_exit(128 + sig);
}

// Leaves the terminal as it was found, stops the process the default way
// (so the shell reports a stop by SIGTSTP), and puts the run's state back
// once continued. A process whose group has no shell left is not stopped;
// it carries on at once.
void OnStopSignal(int sig) {
  const int savedErrno = errno;
  if (g_heldBusy == 0) WriteHeldOutput();
  RestoreConsoleState();
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  struct sigaction own {};
  sigaction(sig, &stop, &own);
  ::raise(sig);  // blocked in this handler, so it waits for the unblock below
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  sigaction(sig, &own, nullptr);
  ResumeConsoleState();
  errno = savedErrno;
}

void OnContinueSignal(int) {
  const int savedErrno = errno;
  ResumeConsoleState();
  errno = savedErrno;
}

void Install(int sig, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  for (int s : kExitSignals) sigaddset(&action.sa_mask, s);
  for (int s : kJobSignals) sigaddset(&action.sa_mask, s);
  sigaction(sig, &action, nullptr);
}

void RestoreAtExit() {
  FlushHeldConsoleOutput();
  RestoreConsoleState();
}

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

void KeepHandledSignalsFromThisThread() {
  const sigset_t set = HandledSignals();
  ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void InstallSignalHandlers() {
  for (int sig : kExitSignals) Install(sig, OnExitSignal, 0);
  // A stop or continue in the middle of a read or write lets it go on.
  Install(SIGTSTP, OnStopSignal, SA_RESTART);
  Install(SIGCONT, OnContinueSignal, SA_RESTART);
  std::atexit(RestoreAtExit);
}

void UseKeyModeOn(int fd) {
  HandledSignalsBlocked blocked;
  g_keyboardFd = fd;
  TakeKeyMode(false);
}

bool KeyModeInForeground() {
  const int fd = g_keyboardFd;
  if (fd < 0 || !InForeground(fd)) return false;
  if (g_keyModeOn != 0) return true;
  HandledSignalsBlocked blocked;
  return TakeKeyMode(false);
}

void ShowColors(std::string_view change, std::string_view current) {
  HandledSignalsBlocked blocked;
  WriteConsole(change);
  g_colors.Keep(current);
  g_colorsShown = 1;
}

void ShowTitle(std::string_view sequence) {
  HandledSignalsBlocked blocked;
  if (g_titleSaved == 0) {
    WriteConsole(kTitleSave);
    g_titleSaved = 1;
  }
  WriteConsole(sequence);
  g_title.Keep(sequence);
}

void HoldConsoleOutput(std::string_view bytes) {
  while (!bytes.empty()) {
    if (static_cast<std::size_t>(g_heldLength) == sizeof g_held) FlushHeldConsoleOutput();
    HeldOutputBusy busy;
    const auto held = static_cast<std::size_t>(g_heldLength);
    const std::size_t taken = std::min(bytes.size(), sizeof g_held - held);
    std::memcpy(g_held + held, bytes.data(), taken);
    g_heldLength = static_cast<sig_atomic_t>(held + taken);
    bytes.remove_prefix(taken);
  }
}

void FlushHeldConsoleOutput() {
  if (g_heldLength == 0) return;
  // One write at a time is busy, so that a signal that interrupts a write
  // waiting for a reader takes effect after it.
  while (g_heldSent < g_heldLength) {
    HeldOutputBusy busy;
    const ssize_t n = ::write(STDOUT_FILENO, g_held + g_heldSent,
                              static_cast<std::size_t>(g_heldLength - g_heldSent));
    if (n > 0) {
      g_heldSent = static_cast<sig_atomic_t>(g_heldSent + n);
    } else if (n == 0 || errno != EINTR) {
      break;  // a console that cannot be written to has nobody to tell
    }
  }
  HeldOutputBusy busy;
  g_heldSent = 0;
  g_heldLength = 0;
}

void RememberLineOpen(bool open) { g_lineOpen = open ? 1 : 0; }

void RemoveOnInterruptPath(std::string_view hostPath) {
  HandledSignalsBlocked blocked;
  const std::size_t length = std::min(hostPath.size(), sizeof g_removePath - 1);
  std::memcpy(g_removePath, hostPath.data(), length);
  g_removePath[length] = '\0';
}

void RestoreConsoleState() {
  HandledSignalsBlocked blocked;
  if (g_colorsShown != 0) {
    WriteConsole(kColorReset);
    g_colorsShown = 0;
  }
  if (g_titleSaved != 0) {
    WriteConsole(kTitleRestore);
    g_titleSaved = 0;
  }
  if (g_keyModeOn != 0) {
    // From the background the mode is the foreground job's to set.
    const int fd = g_keyboardFd;
    if (InForeground(fd)) ::tcsetattr(fd, TCSANOW, &g_foundMode);
    g_keyModeOn = 0;
  }
}

std::string ExecutablePath(const char* argv0) {
  char buffer[PATH_MAX + 1];
  const ssize_t length = ::readlink("/proc/self/exe", buffer, PATH_MAX);
  if (length > 0) return std::string(buffer, static_cast<std::size_t>(length));
  if (argv0 != nullptr && ::realpath(argv0, buffer) != nullptr) return buffer;
  return argv0 != nullptr ? argv0 : "";
}

PosixProcess::PosixProcess(std::vector<std::string> arguments, PosixConsole& console,
                           PosixNames& names)
    : arguments_(std::move(arguments)), console_(console), names_(names) {}

void PosixProcess::Exit(int code) {
  console_.Flush();
  RestoreConsoleState();
  std::exit(code);
}

void PosixProcess::RemoveOnInterrupt(std::string_view name) {
  std::string host;
  if (!name.empty() && names_.ToHostPath(name, &host).ok()) {
    RemoveOnInterruptPath(host);
  } else {
    RemoveOnInterruptPath("");
  }
}

std::size_t PosixProcess::UsableCores() { return HostUsableCores(); }

std::size_t PosixProcess::DescriptorLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return std::numeric_limits<std::size_t>::max();
  }
  return static_cast<std::size_t>(limit.rlim_cur);
}

void PosixProcess::PrepareWorkerThread() { KeepHandledSignalsFromThisThread(); }

LocalTime PosixProcess::Now() { return PosixLocalTime(); }

void PosixProcess::Sleep(int milliseconds) {
  console_.Flush();
  PosixSleep(milliseconds);
}

}  // namespace zorv::platform
