#include "child_process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zorv::platform::testing {

namespace {

// Long enough for any loaded machine; only ever reached when a child hangs.
constexpr int kHangGuardMs = 20000;

[[noreturn]] void Exec(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  std::string probe = ProbePath();
  argv.push_back(probe.data());
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execv(argv[0], argv.data());
  ::_exit(127);
}

}  // namespace

std::string ProbePath() { return ZORV_PLATFORM_PROBE; }

bool PseudoTerminalsAvailable() {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0) return false;
  ::close(master);
  return true;
}

int WaitForExit(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

PtyChild::PtyChild(const std::vector<std::string>& arguments) {
  pid_ = ::forkpty(&master_, nullptr, nullptr, nullptr);
  if (pid_ < 0) throw std::runtime_error("forkpty failed");
  if (pid_ == 0) Exec(arguments);
}

PtyChild::~PtyChild() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    WaitForExit(pid_);
  }
  if (master_ >= 0) ::close(master_);
}

void PtyChild::Type(std::string_view bytes) {
  if (::write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    throw std::runtime_error("write to the terminal failed");
  }
}

bool PtyChild::ReadSome() {
  pollfd p{master_, POLLIN, 0};
  if (::poll(&p, 1, kHangGuardMs) <= 0) return false;
  char buffer[4096];
  const ssize_t n = ::read(master_, buffer, sizeof buffer);
  if (n <= 0) return false;  // EIO: the child closed the terminal
  output_.append(buffer, static_cast<std::size_t>(n));
  return true;
}

bool PtyChild::ReadUntil(std::string_view text) {
  while (output_.find(text) == std::string::npos) {
    if (!ReadSome()) return false;
  }
  return true;
}

void PtyChild::ReadToEnd() {
  while (ReadSome()) {
  }
}

int PtyChild::Wait() {
  const int code = WaitForExit(pid_);
  pid_ = -1;
  return code;
}

int RunWithStandardDescriptorsClosed(const std::vector<std::string>& arguments) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(0);
    ::close(1);
    ::close(2);
    Exec(arguments);
  }
  return WaitForExit(pid);
}

}  // namespace zorv::platform::testing
