/*
 * Connects the platform interface to the console, keyboard, file and process helpers, mostly by
 * passing calls on. Process setup runs while arguments_ is initialised, ahead of the console and
 * keyboard, and the typed arguments go to files_ once the members exist. Sleeping, reading a key,
 * locking a folder and exiting flush the console first.
 */
#include "platform/posix/posix_platform.h"

#include <cstdlib>
#include <memory>

#include <unistd.h>

#include "platform/host_platform.h"
#include "platform/name_rules.h"
#include "platform/posix/posix_clock.h"
#include "platform/posix/posix_console_width.h"
#include "platform/posix/posix_process.h"
#include "platform/posix/posix_usable_cores.h"

namespace zorv::platform {

namespace {

// Runs before the members are built, so the keyboard and console never
// see a closed descriptor.
std::vector<std::string> PrepareProcess(int argc, char** argv) {
  OpenMissingStandardDescriptors();
  // Installed before the keyboard is built, so a signal that arrives once key mode is on finds the
  // handler that puts the old mode back.
  InstallSignalHandlers();
  std::vector<std::string> arguments;
  // Pushed even when argc is 0, so the list has at least one element and the constructor may skip
  // the first.
  arguments.push_back(ExecutablePath(argc > 0 ? argv[0] : nullptr));
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

}  // namespace

// Members are built in the order the class declares them, not the order written here, so
// arguments_ must stay declared before console_ and keyboard_.
PosixPlatform::PosixPlatform(int argc, char** argv, std::string driveCRoot)
    : HostFilesPlatform(std::move(driveCRoot)),
      arguments_(PrepareProcess(argc, argv)),
      console_(STDOUT_FILENO, STDERR_FILENO),
      keyboard_(STDIN_FILENO) {
  files_.SetTypedArguments(std::vector<std::string>(arguments_.begin() + 1, arguments_.end()));
}

PosixPlatform::~PosixPlatform() {
  console_.Flush();
  RestoreConsoleState();
}

std::vector<std::string> PosixPlatform::Arguments() { return arguments_; }

void PosixPlatform::Exit(int code) {
  console_.Flush();
  // std::exit does not unwind the stack, so a platform object held there is not destroyed and its
  // cleanup is done here. The restore that runs again at exit finds its flags cleared and does
  // nothing.
  RestoreConsoleState();
  std::exit(code);
}

void PosixPlatform::RemoveOnInterrupt(std::string_view name) {
  std::string host;
  if (!name.empty() && files_.HostPath(name, &host).ok()) {
    RemoveOnInterruptPath(host);
  } else {
    // An empty name, or one that gives no host path, clears the earlier entry, so an interrupt no
    // longer removes that file.
    RemoveOnInterruptPath("");
  }
}

std::size_t PosixPlatform::UsableCores() { return HostUsableCores(); }
// The signal mask belongs to the calling thread, so this has to run on the worker itself.
void PosixPlatform::PrepareWorkerThread() { KeepHandledSignalsFromThisThread(); }

void PosixPlatform::SetTitle(std::string_view title) { console_.SetTitle(title); }
void PosixPlatform::SetTextColor(int color) { console_.SetTextColor(color); }
void PosixPlatform::SetBackgroundColor(int color) { console_.SetBackgroundColor(color); }
void PosixPlatform::Write(std::string_view text) { console_.Write(text); }
void PosixPlatform::EndLine() { console_.EndLine(); }
void PosixPlatform::ClearToEndOfLine() { console_.ClearToEndOfLine(); }
void PosixPlatform::WriteErrorLine(std::string_view text) { console_.WriteErrorLine(text); }
std::size_t PosixPlatform::ConsoleWidth() {
  return console_.terminal() ? TerminalColumns(STDOUT_FILENO) : 0;
}

// The held console output goes out before a key is taken, so that whatever
// the user answers has been shown in full. A look that finds no key leaves
// the text held, to go out with its line: a run looks after every clean
// file.
bool PosixPlatform::KeyWaiting() {
  const bool waiting = keyboard_.KeyWaiting();
  if (waiting) console_.Flush();
  return waiting;
}
std::uint8_t PosixPlatform::ReadKey() {
  console_.Flush();
  return keyboard_.ReadKey();
}

std::uint32_t PosixPlatform::LogicalDrives() { return files_.LogicalDrives(); }
DriveCategory PosixPlatform::DriveCategoryOf(char letter) { return files_.DriveCategoryOf(letter); }

std::unique_ptr<FolderLock> PosixPlatform::LockFolder(std::string_view name, int timeoutMs,
                                                      Status* status) {
  console_.Flush();
  return HostFilesPlatform::LockFolder(name, timeoutMs, status);
}

LocalTime PosixPlatform::Now() { return PosixLocalTime(); }
void PosixPlatform::Sleep(int milliseconds) {
  console_.Flush();
  PosixSleep(milliseconds);
}

std::unique_ptr<Platform> NewHostPlatform(int argc, char** argv) {
  return std::make_unique<PosixPlatform>(argc, argv);
}

}  // namespace zorv::platform
