// Running one measured program: its own process, standard input from
// /dev/null, standard output and error into a file, optionally bound to
// chosen CPUs, and what the kernel reports about it when it ends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zorv::bench {

struct ChildCommand {
  std::vector<std::string> argv;  // argv[0] is the program's path
  std::string cwd;
  std::string outputPath;
  // The CPUs it may run on (its affinity mask, set before it starts, as
  // "taskset -c" does); empty: those of this process.
  std::vector<int> cores;
  // Variables added to its environment.
  std::vector<std::pair<std::string, std::string>> environment;
};

struct Measurement {
  int exitCode = -1;        // -1 when the program did not exit normally
  double wallSeconds = 0;   // from start to end
  double cpuSeconds = 0;    // user and system time of it and its children (wait4)
  std::int64_t peakKb = 0;  // its peak resident memory (ru_maxrss)
};

// Runs `command` to its end. Its peak memory includes this process's
// resident size at the fork, which is kept small for that.
Measurement RunMeasured(const ChildCommand& command);

// Runs `command` under "strace -c -f" (its count written beside the output)
// and returns the number of system calls it made, nothing when strace
// failed or printed no total.
std::optional<std::uint64_t> CountSystemCalls(const std::string& strace,
                                              const ChildCommand& command);

// The full path of `name` on PATH; empty when it is not there.
std::string FindOnPath(const std::string& name);

}  // namespace zorv::bench
