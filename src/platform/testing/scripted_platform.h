// The scripted half of the test backends: the process and the console with
// its keyboard, and the drives their trees report.
//
// The arguments, the set of drives and their categories, the keyboard (keys
// queued in advance) and the clock (set by the test; Sleep advances it) are
// scripted, and the exit throws TestExit so that the test regains control.
// Names show as they are (ShowName), unless a backend shows them as its
// host does. The memory backend and the backend over real files
// (TestPlatform) derive from it and add the files and the tree.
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
#include <atomic>
#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console_line.h"
#include "platform/platform.h"
#include "platform/testing/test_exit.h"

namespace zorv::platform {

class ScriptedPlatform : public Platform, public Process, public Console {
 public:
  // ---- script ------------------------------------------------------------
  // Element 0 is the program path; the rest as typed. Starts as the program
  // path "C:\ZORVCL.EXE" alone.
  void SetArguments(std::vector<std::string> arguments);
  // Bit n for drive letter 'A' + n; starts as C: alone.
  void SetLogicalDrives(std::uint32_t mask) { drives_ = mask; }
  // The category DriveCategoryOf gives for `letter` while it is in the drive
  // set; letters without one give kUnknown, letters outside the set kInvalid.
  void SetDriveCategory(char letter, DriveCategory category);
  void QueueKeys(std::string_view keys);
  void SetNow(const LocalTime& now) { now_ = now; }
  // The width ConsoleWidth gives; starts as 0, output that is no terminal.
  void SetConsoleWidth(std::size_t columns) { consoleWidth_ = columns; }
  // The number UsableCores gives; starts as 1.
  void SetUsableCores(std::size_t cores) { usableCores_ = cores; }
  // The number DescriptorLimit gives; starts as no limit.
  void SetDescriptorLimit(std::size_t limit) { descriptorLimit_ = limit; }

  // ---- observations --------------------------------------------------------
  [[nodiscard]] const std::string& text() const { return text_; }
  [[nodiscard]] const std::string& transcript() const { return transcript_; }
  [[nodiscard]] const std::string& errors() const { return errors_; }
  // Every Sleep, in milliseconds, in order.
  [[nodiscard]] const std::vector<int>& sleeps() const { return sleeps_; }
  // The name last given to RemoveOnInterrupt ("" once cleared).
  [[nodiscard]] const std::string& removeOnInterrupt() const { return removeOnInterrupt_; }
  // How many threads have called PrepareWorkerThread.
  [[nodiscard]] int workerThreadsPrepared() const { return workerThreadsPrepared_; }
  // Keys queued and not read yet.
  [[nodiscard]] std::size_t keysLeft() const { return keys_.size(); }

  // ---- Platform ------------------------------------------------------------
  Process& process() override { return *this; }
  Console& console() override { return *this; }

  // ---- Process -------------------------------------------------------------
  std::vector<std::string> Arguments() override { return arguments_; }
  // Throws TestExit{code}.
  [[noreturn]] void Exit(int code) override;
  void RemoveOnInterrupt(std::string_view name) override { removeOnInterrupt_ = std::string(name); }
  std::size_t UsableCores() override { return usableCores_; }
  std::size_t DescriptorLimit() override { return descriptorLimit_; }
  // No signals to keep from the thread; counted, so a test can see that
  // every worker asked.
  void PrepareWorkerThread() override { ++workerThreadsPrepared_; }
  LocalTime Now() override { return now_; }
  void Sleep(int milliseconds) override;

  // ---- Console -------------------------------------------------------------
  void SetTitle(std::string_view title) override;
  void SetTextColor(int color) override;
  void SetBackgroundColor(int color) override;
  void Write(std::string_view text) override;
  void EndLine() override;
  void ClearToEndOfLine() override;
  void WriteErrorLine(std::string_view text) override;

  std::size_t ConsoleWidth() override { return consoleWidth_; }
  void ShowName(std::string_view name, std::string* shown) const override { shown->assign(name); }
  bool KeyWaiting() override { return !keys_.empty(); }
  std::uint8_t ReadKey() override;

 protected:
  ScriptedPlatform();

  // The scripted drives, for the trees of the backends to report.
  [[nodiscard]] std::uint32_t ScriptedDrives() const { return drives_; }
  [[nodiscard]] DriveCategory ScriptedCategoryOf(char letter) const;

  // The arguments after the program path, as typed: the spellings that
  // guide the case resolution of names on a case-sensitive host.
  [[nodiscard]] std::vector<std::string> TypedArguments() const {
    return std::vector<std::string>(arguments_.begin() + 1, arguments_.end());
  }
  // Called after SetArguments, for a backend that keeps the typed spellings.
  virtual void ArgumentsChanged() {}

 private:
  void Mark(std::string_view mark) { transcript_ += mark; }

  std::vector<std::string> arguments_;
  std::uint32_t drives_;
  std::array<std::optional<DriveCategory>, 26> categories_{};
  std::deque<std::uint8_t> keys_;
  LocalTime now_{2000, 1, 1, 0, 0, 0, 0};
  std::size_t consoleWidth_ = 0;
  std::size_t usableCores_ = 1;
  std::size_t descriptorLimit_ = std::numeric_limits<std::size_t>::max();
  std::atomic<int> workerThreadsPrepared_{0};
  std::vector<int> sleeps_;
  std::string text_, transcript_, errors_;
  std::string removeOnInterrupt_;
  ConsoleLine line_;
};

}  // namespace zorv::platform
