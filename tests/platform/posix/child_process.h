// Runs the platform probe (or a built program) as a child process, on a
// pseudo-terminal or on pipes, for the tests of what only a real process
// shows: terminal modes, job control, signals, escape sequences and the
// standard descriptors.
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

// How the probe is started on its pseudo-terminal.
enum class Launch {
  kDirect,          // the probe is the session leader
  kForegroundJob,   // as a job of a shell with job control, in the foreground
  kBackgroundJob,   // the same in the background (`probe &`)
  kOtherSession,    // in a session of its own: the terminal is not its
                    // controlling one
};

// A program started on the pseudo-terminal in place of the probe.
struct PtyProgram {
  std::vector<std::string> command;  // the program's path and its arguments
  std::string directory;             // its working directory; "" keeps the test's
  std::string outputFile;            // when set, standard output goes to this file
  unsigned short columns = 0;        // the terminal's width; 0 keeps the default
};

// The probe on the slave side of a new pseudo-terminal. As a job, its
// parent is a session leader that acts as a shell with job control: the
// job gets a process group of its own; when waitpid(WUNTRACED) sees it stop,
// the leader takes the terminal back in the mode it had at start, as a
// shell does, and reports the stop; on Foreground() it gives the job the
// terminal and continues it. The leader ends with the job's exit code, as
// does the parent of a probe in a session of its own.
class PtyChild {
 public:
  // For a job, `typedFirst` is typed on the terminal before it starts.
  explicit PtyChild(const std::vector<std::string>& arguments, Launch launch = Launch::kDirect,
                    std::string_view typedFirst = "");
  PtyChild(const PtyProgram& program, Launch launch, std::string_view typedFirst = "");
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

  // For a job: the leader's next report, "stopped SIGNAL canonical 0|1"
  // (whether the job left the terminal in canonical mode when it stopped)
  // or "exited CODE"; empty when none comes. The job's output is read
  // meanwhile, so that a job blocked on a full terminal goes on.
  std::string NextReport();
  // For a job: `fg`, the terminal to the job's group and SIGCONT to it.
  void Foreground();
  // For a job: sends `signal` to the job's group.
  void SignalJob(int signal);
  // Waits until the probe has put the terminal in key mode; false when it
  // never does.
  bool WaitForKeyMode();

  [[nodiscard]] const std::string& output() const { return output_; }
  [[nodiscard]] int master() const { return master_; }
  [[nodiscard]] pid_t pid() const { return pid_; }

 private:
  bool ReadSome();
  // Reads what the master has, which poll said is ready; false once the
  // slave side is closed.
  bool ReadAvailable();

  int master_ = -1;
  pid_t pid_ = -1;
  pid_t job_ = -1;
  int reports_ = -1;   // read end of the leader's reports
  int commands_ = -1;  // write end of the leader's commands
  std::string output_;
  std::string reportText_;
};

// The path of the built probe, for zorv::testing::RunProcess.
std::string ProbePath();

// Runs the probe with descriptors 0, 1 and 2 closed; returns the exit code.
int RunWithStandardDescriptorsClosed(const std::vector<std::string>& arguments);

}  // namespace zorv::platform::testing
