#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <chrono>
#include <stdexcept>

#include "test_support.h"

namespace zorv::testing {
namespace {

struct Pipe {
  int read = -1, write = -1;
  Pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    read = fds[0];
    write = fds[1];
  }
};

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// In the child: standard descriptors set up, working directory entered,
// program started. Only async-signal-safe calls until exec.
[[noreturn]] void StartChild(const std::string& cwd, bool withInput, std::vector<char*>& argv,
                             const Pipe& input, const Pipe& out, const Pipe& err) {
  ::setpgid(0, 0);
  if (withInput) {
    ::dup2(input.read, 0);
  } else {
    ::close(0);
  }
  ::dup2(out.write, 1);
  ::dup2(err.write, 2);
  if (::chdir(cwd.c_str()) != 0) ::_exit(127);
  ::execvp(argv[0], argv.data());
  ::_exit(127);
}

// Feeds the input and collects both outputs until the child closes them or
// the deadline passes. Returns false on time-out.
bool Exchange(const std::string& input, int& inFd, int& outFd, int& errFd,
              ProcessResult& result, std::chrono::steady_clock::time_point deadline) {
  std::size_t fed = 0;
  if (inFd >= 0 && input.empty()) CloseFd(inFd);
  while (outFd >= 0 || errFd >= 0) {
    pollfd fds[3] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}, {inFd, POLLOUT, 0}};
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return false;
    const int ready =
        ::poll(fds, 3, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) throw std::runtime_error("poll failed");
    if (ready == 0) continue;  // the deadline is checked above
    char buffer[65536];
    int* outputs[2] = {&outFd, &errFd};
    std::string* sinks[2] = {&result.out, &result.err};
    for (int i = 0; i < 2; ++i) {
      if (fds[i].revents == 0) continue;
      const ssize_t n = ::read(*outputs[i], buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        CloseFd(*outputs[i]);
      }
    }
    if (inFd >= 0 && fds[2].revents != 0) {
      const ssize_t n = ::write(inFd, input.data() + fed, input.size() - fed);
      if (n > 0) fed += static_cast<std::size_t>(n);
      if ((n < 0 && errno != EINTR) || fed == input.size()) CloseFd(inFd);
    }
  }
  return true;
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& command, const std::string& cwd,
                         const std::optional<std::string>& input,
                         std::chrono::steady_clock::duration timeout) {
  // A program that stops reading its input must not kill the test.
  ::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> args = command;
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  Pipe in, out, err;
  // Keys the program may poll for at once are in the pipe before it starts,
  // so a test never depends on how soon the feeding below gets its turn. A
  // write of up to PIPE_BUF bytes to an empty pipe never blocks.
  std::size_t preloaded = 0;
  if (input) {
    const std::size_t first = std::min<std::size_t>(input->size(), PIPE_BUF);
    const ssize_t n = first > 0 ? ::write(in.write, input->data(), first) : 0;
    if (n > 0) preloaded = static_cast<std::size_t>(n);
  }
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) StartChild(cwd, input.has_value(), argv, in, out, err);

  CloseFd(in.read);
  CloseFd(out.write);
  CloseFd(err.write);
  if (!input) CloseFd(in.write);

  ProcessResult result;
  const auto deadline =
      std::chrono::steady_clock::now() + timeout;
  const std::string rest = input ? input->substr(preloaded) : std::string();
  if (!Exchange(rest, in.write, out.read, err.read, result, deadline)) {
    result.timedOut = true;
    ::kill(-pid, SIGKILL);
  }
  CloseFd(in.write);
  CloseFd(out.read);
  CloseFd(err.read);

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

}  // namespace zorv::testing
