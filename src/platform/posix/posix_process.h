// Process-wide duties of the POSIX backend: the standard descriptors at
// start, and the terminal's state over the life of the process. On every way
// out (normal exit, Ctrl-C, termination signals) the terminal is left as it
// was found, removing the interrupt file on the way; on a stop (Ctrl-Z) it
// is left the same way, and on continuing the run's key mode, colours and
// title are put back. The state lives here, not in an object, because the
// signal handlers need it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/posix_names.h"
#include "platform/process.h"

namespace zorv::platform {

class PosixConsole;

// The process on the host: the arguments as typed (argument 0 the full
// path of the running executable), the end that restores the terminal
// first, the interrupt file by its host path, the usable cores, the clock;
// a pause and the end write the console's held output first.
class PosixProcess final : public Process {
 public:
  PosixProcess(std::vector<std::string> arguments, PosixConsole& console, PosixNames& names);

  std::vector<std::string> Arguments() override { return arguments_; }
  [[noreturn]] void Exit(int code) override;
  void RemoveOnInterrupt(std::string_view name) override;
  // Asked anew each time (HostUsableCores).
  std::size_t UsableCores() override;
  // The soft RLIMIT_NOFILE, asked anew each time.
  std::size_t DescriptorLimit() override;
  void PrepareWorkerThread() override;
  LocalTime Now() override;
  void Sleep(int milliseconds) override;

 private:
  std::vector<std::string> arguments_;
  PosixConsole& console_;
  PosixNames& names_;
};

// Opens /dev/null on any of the descriptors 0 to 2 that is closed, so no file
// the scanner opens can become its keyboard or console.
void OpenMissingStandardDescriptors();

// Installs the handlers of SIGHUP, SIGINT, SIGQUIT, SIGPIPE and SIGTERM: each
// restores the terminal, ends an open console line, removes the interrupt
// file and ends the process with 128 + the signal number (130 for Ctrl-C).
// Installs those of SIGTSTP (restore the terminal, then stop) and SIGCONT
// (put the run's terminal state back). Also restores at exit().
void InstallSignalHandlers();
// Blocks the handled signals in the calling thread, so that the system
// delivers them to the main thread, whose console state the handlers
// restore.
void KeepHandledSignalsFromThisThread();

// The keyboard's terminal: key mode (non-canonical, no echo, carriage return
// kept, signals on) is used on it while this process is in the terminal's
// foreground process group, and always on a terminal that is not the
// process's controlling one. A process in the background leaves the mode
// alone, since setting it there would stop the process (SIGTTOU).
void UseKeyModeOn(int fd);
// Takes key mode when the process has come to the foreground; false while
// it is in the background (nothing must be read then: SIGTTIN).
bool KeyModeInForeground();

// For a console on standard output that is a terminal: writes `change`,
// which sets new colours, and keeps `current`, which sets the same colours
// from the terminal's defaults. The colours are reset at the end and on a
// stop, and set again with `current` on continuing.
void ShowColors(std::string_view change, std::string_view current);
// Writes `sequence`, which sets the terminal's title, to standard output
// (a terminal); the first time it saves the title the terminal had on its
// title stack, so that the end and a stop put that one back. Continuing
// saves and sets again.
void ShowTitle(std::string_view sequence);
// Console output for a standard output that is no terminal: held in a
// buffer of the process and written at FlushHeldConsoleOutput, at exit(),
// when a full buffer needs room, and by the handlers of the exit and stop
// signals as far as standard output takes it without waiting; each byte
// once. A termination signal ends the process also while a flush waits for
// a reader.
void HoldConsoleOutput(std::string_view bytes);
void FlushHeldConsoleOutput();
// Whether the console's line shows text, so that an interrupt ends the line
// before the shell's prompt comes.
void RememberLineOpen(bool open);
// The host path of the file to remove on an interrupt; empty clears it.
void RemoveOnInterruptPath(std::string_view hostPath);

// Puts the terminal mode back, resets the colours and restores the title;
// safe in a signal handler, and harmless when called again.
void RestoreConsoleState();

// The full path of the running executable (from /proc/self/exe, else
// `argv0` made absolute).
std::string ExecutablePath(const char* argv0);

}  // namespace zorv::platform
