/*
 * Forks a program onto a new pseudo-terminal and lets a test type to it, read its output and
 * collect its exit code. For a job, the forked child becomes a small shell-like leader: it waits
 * for a start byte on a command pipe, forks the program into a process group of its own and sends
 * a text line for each event on a report pipe. The test side polls the reports and the terminal
 * together. Exit codes pass outward through each parent's _exit, and 127 stands for a setup step
 * that failed in a child. Wait has to come before destruction when the code matters, because the
 * destructor kills what still runs.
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
#include <termios.h>
#include <unistd.h>

namespace zorv::platform::testing {

namespace {

// Long enough for any loaded machine; only ever reached when a child hangs.
constexpr int kHangGuardMs = 20000;
// The height of a terminal given a width.
constexpr unsigned short kRows = 24;

PtyProgram Probe(const std::vector<std::string>& arguments) {
  PtyProgram probe{{ProbePath()}, "", ""};
  probe.command.insert(probe.command.end(), arguments.begin(), arguments.end());
  return probe;
}

// Runs in a forked child and leaves by _exit on failure, so the test's exit handlers and buffered
// output are not run a second time there. The command needs at least a path, which execv takes as
// it is, without a PATH search.
[[noreturn]] void Exec(const PtyProgram& program) {
  if (!program.directory.empty() && ::chdir(program.directory.c_str()) != 0) ::_exit(127);
  if (!program.outputFile.empty()) {
    // Opened after the chdir, so a relative file name lands in the program's directory.
    const int out = ::open(program.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || ::dup2(out, STDOUT_FILENO) < 0) ::_exit(127);
    ::close(out);
  }
  std::vector<char*> argv;
  for (const std::string& a : program.command) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execv(argv[0], argv.data());
  ::_exit(127);
}

// Starts the program in a new session, without a controlling terminal,
// and ends with its exit code.
[[noreturn]] void RunInOtherSession(const PtyProgram& program) {
  // The child of forkpty already leads a session, and setsid fails for a group leader. A second
  // fork gives a process that may start a new one.
  const pid_t child = ::fork();
  if (child == 0) {
    ::setsid();
    Exec(program);
  }
  ::_exit(WaitForExit(child));
}

constexpr char kStartCommand = 's';
constexpr char kForegroundCommand = 'f';
// How often the leader looks at its job and its commands.
constexpr int kLeaderPollMs = 10;

void WriteLine(int fd, const std::string& line) {
  if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) ::_exit(127);
}

// A mode that cannot be read counts as 0, that is, no flag set.
tcflag_t LocalModeFlags(int fd) {
  termios mode{};
  return ::tcgetattr(fd, &mode) == 0 ? mode.c_lflag : 0;
}

// The session leader of a job (see PtyChild). Runs in the child of
// forkpty, so the pseudo-terminal is its controlling terminal.
[[noreturn]] void LeadJob(const PtyProgram& program, bool foreground, int reports, int commands) {
  ::signal(SIGTTOU, SIG_IGN);  // as a shell: it takes the terminal back from its jobs
  // Taken before the job exists, so each stop can put back a mode the job has not touched.
  termios shellMode{};
  ::tcgetattr(STDIN_FILENO, &shellMode);
  char command = 0;
  if (::read(commands, &command, 1) != 1) ::_exit(127);  // waits for the start
  const pid_t job = ::fork();
  if (job == 0) {
    ::close(reports);
    ::close(commands);
    // Both sides set the group and the terminal, as shells do, so the job
    // is where it belongs before the probe looks.
    ::setpgid(0, 0);
    // Called from a background group this raises SIGTTOU, which is still ignored here by
    // inheritance. The default comes back only afterwards, since an ignored signal would stay
    // ignored across execv.
    if (foreground) ::tcsetpgrp(STDIN_FILENO, ::getpid());
    ::signal(SIGTTOU, SIG_DFL);
    Exec(program);
  }
  ::setpgid(job, job);
  if (foreground) ::tcsetpgrp(STDIN_FILENO, job);
  WriteLine(reports, "job " + std::to_string(job) + "\n");
  for (;;) {
    int status = 0;
    // WUNTRACED makes stops visible as well as ends; WNOHANG returns 0 when nothing changed, so
    // the loop can turn to its commands.
    if (::waitpid(job, &status, WUNTRACED | WNOHANG) == job) {
      if (WIFSTOPPED(status)) {
        // Read before the leader restores its own mode below; afterwards the report would describe
        // the shell's mode and not the job's.
        const bool canonical = (LocalModeFlags(STDIN_FILENO) & ICANON) != 0;
        ::tcsetpgrp(STDIN_FILENO, ::getpgrp());
        ::tcsetattr(STDIN_FILENO, TCSANOW, &shellMode);
        WriteLine(reports, "stopped " + std::to_string(WSTOPSIG(status)) + " canonical " +
                               (canonical ? "1" : "0") + "\n");
      } else {
        // A job that returns 3 is reported as "exited 3", one killed by signal 9 as "exited 137".
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        WriteLine(reports, "exited " + std::to_string(code) + "\n");
        ::_exit(code);
      }
    }
    pollfd p{commands, POLLIN, 0};
    // The timeout also paces the loop: without a command it goes back to waitpid after 10 ms.
    if (::poll(&p, 1, kLeaderPollMs) <= 0) continue;
    if (::read(commands, &command, 1) != 1) {  // the test is gone
      ::kill(-job, SIGKILL);
      ::_exit(127);
    }
    if (command == kForegroundCommand) {
      ::tcsetpgrp(STDIN_FILENO, job);
      ::kill(-job, SIGCONT);
    }
  }
}

}  // namespace

std::string ProbePath() { return ZORV_PLATFORM_PROBE; }

bool PseudoTerminalsAvailable() {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0) return false;
  ::close(master);
  return true;
}

// A wait broken by a signal is repeated; any other failure, such as a pid already collected, gives
// -1.
int WaitForExit(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

PtyChild::PtyChild(const std::vector<std::string>& arguments, Launch launch,
                   std::string_view typedFirst)
    : PtyChild(Probe(arguments), launch, typedFirst) {}

PtyChild::PtyChild(const PtyProgram& program, Launch launch, std::string_view typedFirst) {
  const bool asJob = launch == Launch::kForegroundJob || launch == Launch::kBackgroundJob;
  int reportPipe[2] = {-1, -1};
  int commandPipe[2] = {-1, -1};
  if (asJob && (::pipe(reportPipe) != 0 || ::pipe(commandPipe) != 0)) {
    throw std::runtime_error("pipe failed");
  }
  winsize size{};
  size.ws_row = kRows;
  size.ws_col = program.columns;
  pid_ = ::forkpty(&master_, nullptr, nullptr, program.columns != 0 ? &size : nullptr);
  if (pid_ < 0) throw std::runtime_error("forkpty failed");
  // The child never gets past this block, since each branch ends in a function that does not
  // return.
  if (pid_ == 0) {
    if (launch == Launch::kOtherSession) RunInOtherSession(program);
    if (!asJob) Exec(program);
    ::close(reportPipe[0]);
    ::close(commandPipe[1]);
    LeadJob(program, launch == Launch::kForegroundJob, reportPipe[1], commandPipe[0]);
  }
  // Without a job both pipe members stay -1. With one, the child's ends are closed here, or the
  // test would never see end of file on the reports after the leader is gone.
  if (!asJob) return;
  ::close(reportPipe[1]);
  ::close(commandPipe[0]);
  reports_ = reportPipe[0];
  commands_ = commandPipe[1];
  // Typed before the start byte is sent, so the input already waits in the terminal when the job
  // first looks.
  if (!typedFirst.empty()) Type(typedFirst);
  if (::write(commands_, &kStartCommand, 1) != 1) throw std::runtime_error("start failed");
  const std::string started = NextReport();
  if (!started.starts_with("job ")) throw std::runtime_error("the job did not start");
  job_ = static_cast<pid_t>(std::stol(started.substr(4)));
}

// The job has its own process group, so killing the leader would not reach it; the negative pid
// addresses the whole group. The leader is then waited for, to leave no zombie.
PtyChild::~PtyChild() {
  if (job_ > 0) ::kill(-job_, SIGKILL);
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    WaitForExit(pid_);
  }
  for (int fd : {master_, reports_, commands_}) {
    if (fd >= 0) ::close(fd);
  }
}

std::string PtyChild::NextReport() {
  bool outputOpen = true;
  for (;;) {
    const std::size_t end = reportText_.find('\n');
    // One read may bring two lines, "stopped 20 canonical 1" and "exited 0". The first is returned
    // and the second stays in reportText_ for the next call, which then needs no poll.
    if (end != std::string::npos) {
      std::string line = reportText_.substr(0, end);
      reportText_.erase(0, end + 1);
      return line;
    }
    // poll skips a negative descriptor. A closed terminal left in the set would be ready at once
    // on every round.
    pollfd p[2] = {{reports_, POLLIN, 0}, {outputOpen ? master_ : -1, POLLIN, 0}};
    if (::poll(p, 2, kHangGuardMs) <= 0) return "";
    if (p[1].revents != 0) outputOpen = ReadAvailable();
    if (p[0].revents == 0) continue;
    char buffer[256];
    const ssize_t n = ::read(reports_, buffer, sizeof buffer);
    if (n <= 0) return "";
    reportText_.append(buffer, static_cast<std::size_t>(n));
  }
}

void PtyChild::Foreground() {
  if (::write(commands_, &kForegroundCommand, 1) != 1) throw std::runtime_error("fg failed");
}

void PtyChild::SignalJob(int signal) {
  if (::kill(-job_, signal) != 0) throw std::runtime_error("kill failed");
}

bool PtyChild::WaitForKeyMode() {
  constexpr int kStepMs = 10;
  for (int waited = 0; waited < kHangGuardMs; waited += kStepMs) {
    if ((LocalModeFlags(master_) & (ICANON | ECHO)) == 0) return true;
    ::poll(nullptr, 0, kStepMs);
  }
  return false;
}

// The bytes arrive as keystrokes through the terminal's line discipline, so byte 3 interrupts the
// foreground group while the terminal has signal keys on.
void PtyChild::Type(std::string_view bytes) {
  if (::write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    throw std::runtime_error("write to the terminal failed");
  }
}

bool PtyChild::ReadSome() {
  pollfd p{master_, POLLIN, 0};
  return ::poll(&p, 1, kHangGuardMs) > 0 && ReadAvailable();
}

bool PtyChild::ReadAvailable() {
  char buffer[4096];
  const ssize_t n = ::read(master_, buffer, sizeof buffer);
  if (n <= 0) return false;  // EIO: the child closed the terminal
  output_.append(buffer, static_cast<std::size_t>(n));
  return true;
}

bool PtyChild::ReadUntil(std::string_view text) {
  // Searches all output since the start, so text that arrived before this call counts too.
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
  // Keeps the destructor from signalling a pid that has been collected and may belong to another
  // process by then.
  pid_ = -1;
  return code;
}

int RunWithStandardDescriptorsClosed(const std::vector<std::string>& arguments) {
  // The descriptors are closed in the child alone; the test keeps its own. The first files the
  // probe opens then get the numbers 0, 1 and 2.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(0);
    ::close(1);
    ::close(2);
    Exec(Probe(arguments));
  }
  return WaitForExit(pid);
}

}  // namespace zorv::platform::testing
