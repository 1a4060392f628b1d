// The Win32 backend of the platform seam.
//
// NewHostPlatform (host_platform.h) makes it for the programs. The
// constructor installs the console control handler (Ctrl-C, Ctrl-Break and
// closing the console end the process with 130 after restoring the console
// and removing the interrupt file) and takes the arguments from the command
// line. The console (standard output) and the keyboard (standard input)
// each ask their own handle whether it is a console. Files are the
// system's, named as the scanner names them (win32_file_system.h).
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/win32/win32_console.h"
#include "platform/win32/win32_file_system.h"
#include "platform/win32/win32_keyboard.h"

namespace zorv::platform {

class Win32Platform : public Platform {
 public:
  Win32Platform();
  ~Win32Platform() override;
  Win32Platform(const Win32Platform&) = delete;
  Win32Platform& operator=(const Win32Platform&) = delete;

  std::vector<std::string> Arguments() override;
  [[noreturn]] void Exit(int code) override;
  void RemoveOnInterrupt(std::string_view name) override;
  std::size_t UsableCores() override;
  // Console control events come on a thread of their own; nothing to do.
  void PrepareWorkerThread() override {}

  void SetTitle(std::string_view title) override;
  void SetTextColor(int color) override;
  void SetBackgroundColor(int color) override;
  void Write(std::string_view text) override;
  void EndLine() override;
  void ClearToEndOfLine() override;
  void WriteErrorLine(std::string_view text) override;

  bool KeyWaiting() override;
  std::uint8_t ReadKey() override;

  std::uint32_t LogicalDrives() override;
  DriveCategory DriveCategoryOf(char letter) override;

  std::string_view Separators() const override { return "\\:/"; }
  char DirectorySeparator() const override { return '\\'; }

  // Names are shown as they are, and a typed target is upper-cased: the
  // console shows no terminal controls, and case is the file system's
  // business.
  void ShowName(std::string_view name, std::string* shown) const override { shown->assign(name); }
  std::size_t ConsoleWidth() override;
  std::string HostSpelling(std::string_view typed) override;

  std::unique_ptr<DirSearch> FindFirst(std::string_view pattern, Status* status) override;
  std::unique_ptr<EntrySearch> ListEntries(WalkedEntry& directory, std::string_view pattern,
                                           TreeListing listing, Status* status) override;
  std::unique_ptr<File> OpenExisting(std::string_view name, Access access, Share share,
                                     Status* status) override;
  std::unique_ptr<File> Create(std::string_view name, Status* status) override;
  std::unique_ptr<File> CreateNew(std::string_view name, Status* status) override;
  std::unique_ptr<File> OpenAppend(std::string_view name, Status* status) override;
  Status EnsureFile(std::string_view name, std::string_view contents) override;
  // A listing here gives every file's size, so an open records no look.
  std::unique_ptr<File> OpenEntry(WalkedEntry& file, Status* status) override;
  Status RemoveScannedFile(const WalkedEntry& file, const ScannedObject* scanned) override;
  std::unique_ptr<FolderLock> LockFolder(std::string_view name, int timeoutMs,
                                         Status* status) override;
  Status RemoveEntry(std::string_view name) override;

  LocalTime Now() override;
  void Sleep(int milliseconds) override;

 private:
  std::vector<std::string> arguments_;
  Win32Console console_;
  Win32Keyboard keyboard_;
  Win32FileSystem files_;
};

}  // namespace zorv::platform
