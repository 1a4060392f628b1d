#include "platform/win32/win32_platform.h"

#include <memory>

#include <windows.h>

#include "common/ascii_case.h"
#include "platform/host_platform.h"
#include "platform/win32/win32_clock.h"
#include "platform/win32/win32_process.h"

namespace zorv::platform {

namespace {

// Runs before the members are built, so the handler is there before the
// console is changed.
std::vector<std::string> PrepareProcess() {
  InstallExitHandlers();
  return ProcessArguments();
}

}  // namespace

Win32Platform::Win32Platform()
    : arguments_(PrepareProcess()),
      console_(::GetStdHandle(STD_OUTPUT_HANDLE), ::GetStdHandle(STD_ERROR_HANDLE)),
      keyboard_(::GetStdHandle(STD_INPUT_HANDLE)) {}

Win32Platform::~Win32Platform() { RestoreConsoleState(); }

std::vector<std::string> Win32Platform::Arguments() { return arguments_; }

void Win32Platform::Exit(int code) {
  RestoreConsoleState();
  ::ExitProcess(static_cast<UINT>(code));
}

void Win32Platform::RemoveOnInterrupt(std::string_view name) { RemoveOnInterruptName(name); }
std::size_t Win32Platform::UsableCores() { return AffinityProcessors(); }

void Win32Platform::SetTitle(std::string_view title) { console_.SetTitle(title); }
void Win32Platform::SetTextColor(int color) { console_.SetTextColor(color); }
void Win32Platform::SetBackgroundColor(int color) { console_.SetBackgroundColor(color); }
void Win32Platform::Write(std::string_view text) { console_.Write(text); }
void Win32Platform::EndLine() { console_.EndLine(); }
void Win32Platform::ClearToEndOfLine() { console_.ClearToEndOfLine(); }
void Win32Platform::WriteErrorLine(std::string_view text) { console_.WriteErrorLine(text); }

bool Win32Platform::KeyWaiting() { return keyboard_.KeyWaiting(); }
std::uint8_t Win32Platform::ReadKey() { return keyboard_.ReadKey(); }

std::size_t Win32Platform::ConsoleWidth() { return console_.Width(); }
std::string Win32Platform::HostSpelling(std::string_view typed) {
  return common::UpperAscii(typed);
}

std::uint32_t Win32Platform::LogicalDrives() { return files_.LogicalDrives(); }
DriveCategory Win32Platform::DriveCategoryOf(char letter) { return files_.DriveCategoryOf(letter); }

std::unique_ptr<DirSearch> Win32Platform::FindFirst(std::string_view pattern, Status* status) {
  return files_.FindFirst(pattern, status);
}
std::unique_ptr<EntrySearch> Win32Platform::ListEntries(WalkedEntry& directory,
                                                        std::string_view pattern,
                                                        TreeListing listing, Status* status) {
  return files_.ListEntries(directory.name(), directory, pattern, listing, status);
}
std::unique_ptr<File> Win32Platform::OpenExisting(std::string_view name, Access access, Share share,
                                                  Status* status) {
  return files_.OpenExisting(name, access, share, status);
}
std::unique_ptr<File> Win32Platform::Create(std::string_view name, Status* status) {
  return files_.Create(name, status);
}
std::unique_ptr<File> Win32Platform::CreateNew(std::string_view name, Status* status) {
  return files_.CreateNew(name, status);
}
std::unique_ptr<File> Win32Platform::OpenAppend(std::string_view name, Status* status) {
  return files_.OpenAppend(name, status);
}
Status Win32Platform::EnsureFile(std::string_view name, std::string_view contents) {
  return files_.EnsureFile(name, contents);
}
std::unique_ptr<File> Win32Platform::OpenEntry(WalkedEntry& file, Status* status) {
  return files_.OpenEntry(file.name(), file, status);
}
Status Win32Platform::RemoveScannedFile(const WalkedEntry& file, const ScannedObject* scanned) {
  return files_.RemoveScannedFile(file.name(), file, scanned);
}
std::unique_ptr<FolderLock> Win32Platform::LockFolder(std::string_view name, int timeoutMs,
                                                      Status* status) {
  return files_.LockFolder(name, timeoutMs, status);
}
Status Win32Platform::RemoveEntry(std::string_view name) { return files_.RemoveEntry(name); }

LocalTime Win32Platform::Now() { return Win32LocalTime(); }
void Win32Platform::Sleep(int milliseconds) { Win32Sleep(milliseconds); }

std::unique_ptr<Platform> NewHostPlatform(int, char**) { return std::make_unique<Win32Platform>(); }

}  // namespace zorv::platform
