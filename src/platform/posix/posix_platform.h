// The POSIX backend of the platform seam.
//
// NewHostPlatform (host_platform.h) makes it for the programs. The
// constructor opens /dev/null on any closed standard descriptor,
// installs the signal handlers (Ctrl-C ends the process with 130, a
// termination signal with 128 + its number, each after restoring the
// terminal, ending an open console line and removing the interrupt file;
// Ctrl-Z restores the terminal and stops, continuing puts the run's key
// mode, colours and title back), and, when standard input is a terminal,
// switches it to key mode for the run while the process is in the
// terminal's foreground. The arguments are taken as typed: argument 0
// becomes the full path of the running executable, every argument is kept
// whole, and the typed spellings guide the case resolution of names (see
// posix_names.h).
// `driveCRoot` is the host folder that stands for drive C:.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/posix_console.h"
#include "platform/posix/host_files_platform.h"
#include "platform/posix/posix_keyboard.h"

namespace zorv::platform {

class PosixPlatform : public HostFilesPlatform<Platform> {
 public:
  PosixPlatform(int argc, char** argv, std::string driveCRoot = "/");
  ~PosixPlatform() override;
  PosixPlatform(const PosixPlatform&) = delete;
  PosixPlatform& operator=(const PosixPlatform&) = delete;

  std::vector<std::string> Arguments() override;
  [[noreturn]] void Exit(int code) override;
  void RemoveOnInterrupt(std::string_view name) override;
  // Asked anew each time (HostUsableCores).
  std::size_t UsableCores() override;
  void PrepareWorkerThread() override;

  void SetTitle(std::string_view title) override;
  void SetTextColor(int color) override;
  void SetBackgroundColor(int color) override;
  void Write(std::string_view text) override;
  void EndLine() override;
  void ClearToEndOfLine() override;
  void WriteErrorLine(std::string_view text) override;
  // The width of the terminal on standard output, asked anew each time;
  // 0 without asking when standard output was no terminal at the start.
  std::size_t ConsoleWidth() override;

  bool KeyWaiting() override;
  std::uint8_t ReadKey() override;

  std::uint32_t LogicalDrives() override;
  DriveCategory DriveCategoryOf(char letter) override;

  // Writes the held console output first: taking the lock can wait.
  std::unique_ptr<FolderLock> LockFolder(std::string_view name, int timeoutMs,
                                         Status* status) override;

  LocalTime Now() override;
  void Sleep(int milliseconds) override;

 private:
  std::vector<std::string> arguments_;
  PosixConsole console_;
  PosixKeyboard keyboard_;
};

}  // namespace zorv::platform
