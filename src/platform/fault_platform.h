// A platform that forwards everything to another one and makes chosen file
// operations fail, so tests can provoke what a root test run cannot (an
// unreadable file, a full disk, a failing close).
//
//   FaultPlatform faults(testPlatform);
//   faults.Fail(Operation::kRead, "LOVE.VBS", EIO);
//
// A rule applies to every call of its operation whose name contains
// `nameContains` (an empty text matches every name). Read, write and close
// apply to files opened through this wrapper, matched by the name they were
// opened under. A failing call does nothing and returns the errno as its
// Status (opens return nullptr; Read reports 0 bytes, Write 0 bytes written;
// a failing Close still closes the file underneath).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace zorv::platform {

enum class Operation {
  kOpen,           // OpenExisting
  kCreate,         // Create and CreateNew
  kAppend,         // OpenAppend
  kRead,           // File::Read
  kWrite,          // File::Write
  kClose,          // File::Close
  kList,           // FindFirst (the name is the pattern)
  kDelete,         // RemoveFile
  kSetAttributes,  // SetAttributes and SetAttributesInTree
};

class FaultPlatform : public Platform {
 public:
  explicit FaultPlatform(Platform& inner) : inner_(inner) {}

  void Fail(Operation op, std::string_view nameContains, int errnoValue);
  // Forgets every rule.
  void ClearFaults() { rules_.clear(); }

  // The errno of the first rule for `op` that matches `name`; 0 for none.
  [[nodiscard]] int FaultFor(Operation op, std::string_view name) const;

  std::vector<std::string> Arguments() override { return inner_.Arguments(); }
  [[noreturn]] void Exit(int code) override;
  void RemoveOnInterrupt(std::string_view name) override { inner_.RemoveOnInterrupt(name); }

  void SetTitle(std::string_view title) override { inner_.SetTitle(title); }
  void SetTextColor(int color) override { inner_.SetTextColor(color); }
  void SetBackgroundColor(int color) override { inner_.SetBackgroundColor(color); }
  void Write(std::string_view text) override { inner_.Write(text); }
  void EndLine() override { inner_.EndLine(); }
  void ClearToEndOfLine() override { inner_.ClearToEndOfLine(); }
  void WriteErrorLine(std::string_view text) override { inner_.WriteErrorLine(text); }

  bool KeyWaiting() override { return inner_.KeyWaiting(); }
  std::uint8_t ReadKey() override { return inner_.ReadKey(); }

  std::uint32_t LogicalDrives() override { return inner_.LogicalDrives(); }
  DriveCategory DriveCategoryOf(char letter) override { return inner_.DriveCategoryOf(letter); }

  std::string_view Separators() const override { return inner_.Separators(); }
  char DirectorySeparator() const override { return inner_.DirectorySeparator(); }

  std::unique_ptr<DirSearch> FindFirst(std::string_view pattern, Status* status) override;
  std::unique_ptr<File> OpenExisting(std::string_view name, Access access, Share share,
                                     Status* status) override;
  std::unique_ptr<File> Create(std::string_view name, Status* status) override;
  std::unique_ptr<File> CreateNew(std::string_view name, Status* status) override;
  std::unique_ptr<File> OpenAppend(std::string_view name, Status* status) override;
  Status SetAttributes(std::string_view name, std::uint32_t attributes) override;
  Status SetAttributesInTree(std::string_view name, std::uint32_t attributes,
                             std::size_t trustedPrefix) override;
  Status RemoveFile(std::string_view name, std::size_t trustedPrefix) override;

  LocalTime Now() override { return inner_.Now(); }
  void Sleep(int milliseconds) override { inner_.Sleep(milliseconds); }

 private:
  struct Rule {
    Operation op;
    std::string nameContains;
    int errnoValue;
  };

  // Wraps a file the inner platform opened, or reports the open's failure.
  std::unique_ptr<File> Wrap(std::unique_ptr<File> file, std::string_view name);

  Platform& inner_;
  std::vector<Rule> rules_;
};

}  // namespace zorv::platform
