/*
 * Runs the probe program as a child process, on a pseudo-terminal or on pipes, and hands back its
 * output or exit code. Each way of starting it forks and ends the child's side in Exec, so the
 * child never returns into the test's own code. A PtyChild gathers what the terminal sends in
 * output_, which ReadSome extends and ReadUntil searches. Wait takes the exit code and leaves the
 * destructor no process to kill.
 */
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

// The pointers in argv borrow from probe and arguments, which live until execv replaces the
// process. If that fails, _exit gives 127 without running exit handlers copied from the parent.
[[noreturn]] void Exec(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  std::string probe = ZORV_PLATFORM_PROBE;
  argv.push_back(probe.data());
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execv(argv[0], argv.data());
  ::_exit(127);
}

std::string ReadAll(int fd) {
  std::string all;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return all;
    all.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace

// A child ended by a signal gives 128 plus the signal's number, so SIGKILL (9) gives 137.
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
  // The limit starts afresh with each call: it bounds one silence, not the child's whole run.
  if (::poll(&p, 1, kHangGuardMs) <= 0) return false;
  char buffer[4096];
  const ssize_t n = ::read(master_, buffer, sizeof buffer);
  if (n <= 0) return false;  // EIO: the child closed the terminal
  output_.append(buffer, static_cast<std::size_t>(n));
  return true;
}

bool PtyChild::ReadUntil(std::string_view text) {
  // Searching all of output_ also finds text split across two reads.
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
  // A reaped pid may be reused, so the destructor must not signal it.
  pid_ = -1;
  return code;
}

PipeResult RunWithPipes(const std::vector<std::string>& arguments, std::string_view input) {
  int in[2], out[2], err[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0) throw std::runtime_error("pipe");
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    // A copy of in[1] left open here would keep the child's standard input from reaching its end.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
    Exec(arguments);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  // Small inputs fit the pipe's buffer, so writing first cannot block.
  const ssize_t ignored = ::write(in[1], input.data(), input.size());
  static_cast<void>(ignored);
  ::close(in[1]);
  PipeResult result;
  result.out = ReadAll(out[0]);
  result.err = ReadAll(err[0]);
  ::close(out[0]);
  ::close(err[0]);
  result.code = WaitForExit(pid);
  return result;
}

int RunWithStandardDescriptorsClosed(const std::vector<std::string>& arguments) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(0);
    ::close(1);
    ::close(2);
    // Descriptors 0 to 2 are free now, so the next files opened get those numbers.
    Exec(arguments);
  }
  return WaitForExit(pid);
}

}  // namespace zorv::platform::testing
