// A platform for in-process tests of whole runs.
//
// Files are real: names go through the POSIX file code, with drive "C:"
// mapped to a folder of the test's choosing. Everything else is scripted:
// the arguments, the set of drives and their categories, the keyboard (keys
// queued in advance), the clock (set by the test; Sleep advances it), and the
// exit, which throws TestExit so that the test regains control.
//
// The console is captured in three forms:
// - text():       the bytes written, code page 437 as they are, each EndLine
//                 as "\n"; colours, clears and the title leave no trace.
// - transcript(): the same, with the other console calls marked where they
//                 happened: "<15>" text colour 15, "<bg4>" background colour
//                 4, "<clr>" ClearToEndOfLine, "<title:TEXT>" SetTitle.
//                 A "<" of the text itself is written "<<", so a mark can
//                 never be mistaken for text.
// - errors():     the WriteErrorLine lines, each ended with "\n". As on the
//                 host, an error line first ends a console line left open
//                 ("\n" in text() and transcript()).
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console_line.h"
#include "platform/platform.h"
#include "platform/posix/host_files_platform.h"

namespace zorv::platform {

// What TestPlatform::Exit throws. Deliberately not a std::exception, so
// that no handler of the code under test catches it by accident.
struct TestExit {
  int code;
};

// Runs `body`, which must end through Platform::Exit, and returns the exit
// code. Throws std::logic_error when `body` returns instead, so the test
// fails loudly.
int RunToExit(const std::function<void()>& body);

class TestPlatform : public HostFilesPlatform {
 public:
  // "C:" maps to `driveCRoot`. The drive set starts as C: alone.
  explicit TestPlatform(std::string driveCRoot);

  // ---- script ------------------------------------------------------------
  // Element 0 is the program path; the rest as typed.
  void SetArguments(std::vector<std::string> arguments);
  void SetLogicalDrives(std::uint32_t mask) { drives_ = mask; }
  // The category DriveCategoryOf gives for `letter` while it is in the drive
  // set; letters without one give kUnknown, letters outside the set kInvalid.
  void SetDriveCategory(char letter, DriveCategory category);
  void QueueKeys(std::string_view keys);
  void SetNow(const LocalTime& now) { now_ = now; }

  // ---- observations --------------------------------------------------------
  [[nodiscard]] const std::string& text() const { return text_; }
  [[nodiscard]] const std::string& transcript() const { return transcript_; }
  [[nodiscard]] const std::string& errors() const { return errors_; }
  // Every Sleep, in milliseconds, in order.
  [[nodiscard]] const std::vector<int>& sleeps() const { return sleeps_; }
  // The name last given to RemoveOnInterrupt ("" once cleared).
  [[nodiscard]] const std::string& removeOnInterrupt() const { return removeOnInterrupt_; }
  // Keys queued and not read yet.
  [[nodiscard]] std::size_t keysLeft() const { return keys_.size(); }

  // ---- Platform ------------------------------------------------------------
  std::vector<std::string> Arguments() override { return arguments_; }
  [[noreturn]] void Exit(int code) override;
  void RemoveOnInterrupt(std::string_view name) override { removeOnInterrupt_ = std::string(name); }

  void SetTitle(std::string_view title) override;
  void SetTextColor(int color) override;
  void SetBackgroundColor(int color) override;
  void Write(std::string_view text) override;
  void EndLine() override;
  void ClearToEndOfLine() override;
  void WriteErrorLine(std::string_view text) override;

  bool KeyWaiting() override { return !keys_.empty(); }
  std::uint8_t ReadKey() override;

  std::uint32_t LogicalDrives() override { return drives_; }
  DriveCategory DriveCategoryOf(char letter) override;

  LocalTime Now() override { return now_; }
  void Sleep(int milliseconds) override;

 private:
  void Mark(std::string_view mark) { transcript_ += mark; }

  std::vector<std::string> arguments_;
  std::uint32_t drives_;
  std::array<std::optional<DriveCategory>, 26> categories_{};
  std::deque<std::uint8_t> keys_;
  LocalTime now_{2000, 1, 1, 0, 0, 0, 0};
  std::vector<int> sleeps_;
  std::string text_, transcript_, errors_;
  std::string removeOnInterrupt_;
  ConsoleLine line_;
};

}  // namespace zorv::platform
