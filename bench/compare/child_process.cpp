/*
 * Forks a child that sets itself up and execs the command, while the parent waits and takes times,
 * peak memory and exit code from wait4. CountSystemCalls uses the same path with strace put in
 * front of the command, then parses the summary strace leaves beside the output file. FindOnPath
 * gives full paths, which execv needs because it does not search PATH itself.
 */
#include "compare/child_process.h"

#include <fcntl.h>
#include <malloc.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <sstream>

#include "compare/text_file.h"

namespace zorv::bench {
namespace {

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

// Runs in the forked child. A failed setup step ends with 126 and a failed exec with 127, which
// the parent sees as ordinary exit codes. _exit leaves the stream buffers copied from the parent
// unflushed.
[[noreturn]] void ExecChild(const ChildCommand& command) {
  const int input = ::open("/dev/null", O_RDONLY);
  // Opened before chdir, so a relative output path counts from the parent's folder, while a
  // relative argv[0] counts from command.cwd.
  const int output = ::open(command.outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (input < 0 || output < 0 || ::dup2(input, 0) < 0 || ::dup2(output, 1) < 0 ||
      ::dup2(output, 2) < 0 || ::chdir(command.cwd.c_str()) != 0) {
    ::_exit(126);
  }
  if (!command.cores.empty()) {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    for (const int core : command.cores) CPU_SET(core, &mask);
    if (::sched_setaffinity(0, sizeof mask, &mask) != 0) ::_exit(126);
  }
  for (const auto& [name, value] : command.environment) {
    if (::setenv(name.c_str(), value.c_str(), 1) != 0) ::_exit(126);
  }
  std::vector<char*> argv;
  for (const std::string& a : command.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execv(argv[0], argv.data());
  ::_exit(127);
}

}  // namespace

Measurement RunMeasured(const ChildCommand& command) {
  Measurement m;
  // A child's peak memory starts from this process's resident size when it
  // forks, so the heap freed here (after making a tree or a base) goes back
  // to the system first.
  ::malloc_trim(0);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) ExecChild(command);
  // A failed fork leaves exitCode at -1, as does a child killed by a signal.
  if (pid < 0) return m;
  int status = 0;
  rusage usage{};
  while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  m.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  m.cpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  m.peakKb = usage.ru_maxrss;
  if (WIFEXITED(status)) m.exitCode = WEXITSTATUS(status);
  return m;
}

std::optional<std::uint64_t> CountSystemCalls(const std::string& strace,
                                              const ChildCommand& command) {
  const std::string countPath = command.outputPath + ".strace";
  ChildCommand traced = command;
  traced.argv = {strace, "-c", "-f", "-o", countPath, "--"};
  traced.argv.insert(traced.argv.end(), command.argv.begin(), command.argv.end());
  // A non-zero code passes here, since strace ends with the exit code of the program it traced.
  if (RunMeasured(traced).exitCode < 0) return std::nullopt;
  // The last line: "100.00  SECONDS  USECS/CALL  CALLS  [ERRORS]  total".
  std::istringstream lines(ReadWholeText(countPath));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::vector<std::string> fields;
    for (std::string w; words >> w;) fields.push_back(w);
    // The errors column is blank when no call failed, so the line has 5 or 6 fields; the calls are
    // at index 3 in both.
    if (fields.size() >= 5 && fields.back() == "total") {
      return std::strtoull(fields[3].c_str(), nullptr, 10);
    }
  }
  return std::nullopt;
}

std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const std::string candidate = folder + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

}  // namespace zorv::bench
