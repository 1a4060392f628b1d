// Runs the platform probe as a child process, on a pseudo-terminal or on
// pipes, for the tests of what only a real process shows: terminal modes,
// signals, escape sequences and the standard descriptors.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace zorv::platform::testing {

// The exit code as a shell shows it: the code, or 128 + the signal number.
int WaitForExit(pid_t pid);

// False on a machine that cannot open a pseudo-terminal (a bare container).
bool PseudoTerminalsAvailable();

// The probe on the slave side of a new pseudo-terminal.
class PtyChild {
 public:
  explicit PtyChild(const std::vector<std::string>& arguments);
  ~PtyChild();
  PtyChild(const PtyChild&) = delete;
  PtyChild& operator=(const PtyChild&) = delete;

  void Type(std::string_view bytes);
  // Reads until the output so far contains `text`; false when the child
  // ends first (or nothing arrives for a long time: a guard, not a timing).
  bool ReadUntil(std::string_view text);
  // Reads everything until the child closes the terminal.
  void ReadToEnd();
  int Wait();

  [[nodiscard]] const std::string& output() const { return output_; }
  [[nodiscard]] int master() const { return master_; }
  [[nodiscard]] pid_t pid() const { return pid_; }

 private:
  bool ReadSome();

  int master_ = -1;
  pid_t pid_ = -1;
  std::string output_;
};

// The path of the built probe, for zorv::testing::RunProcess.
std::string ProbePath();

// Runs the probe with descriptors 0, 1 and 2 closed; returns the exit code.
int RunWithStandardDescriptorsClosed(const std::vector<std::string>& arguments);

}  // namespace zorv::platform::testing
