/*
 * Plays back scripted input and records console output in memory, with no real console or clock
 * behind it. Write and EndLine feed both the plain and the marked capture, while title, colour and
 * clear calls reach only the marked one, through Mark. The line state that Write and EndLine
 * update tells WriteErrorLine whether a line is still open. Sleep moves the clock that Now reads,
 * so elapsed time is exact and repeatable.
 */
#include "platform/testing/scripted_platform.h"

#include <chrono>

namespace zorv::platform {

namespace {

constexpr std::uint32_t kDriveC = 1u << ('C' - 'A');

// Adds milliseconds to a local time, carrying into seconds, days, months and
// years by the calendar.
LocalTime Advanced(const LocalTime& t, int milliseconds) {
  using namespace std::chrono;
  const sys_days day{year{t.year} / t.month / t.day};
  // Widening to long long keeps the sum from overflowing int. 1999-12-31 23:59:59.900 plus 200 ms
  // becomes 2000-01-01 00:00:00.100.
  const auto then = day + hours{t.hour} + minutes{t.minute} + seconds{t.second} +
                    std::chrono::milliseconds{t.millisecond + static_cast<long long>(milliseconds)};
  // Flooring rounds towards the past, so the remainder is a time of day from 0 up to 24 hours even
  // before 1970.
  const sys_days newDay = floor<days>(then);
  const year_month_day date{newDay};
  const hh_mm_ss<std::chrono::milliseconds> time{floor<std::chrono::milliseconds>(then - newDay)};
  return LocalTime{static_cast<int>(date.year()),
                   static_cast<int>(static_cast<unsigned>(date.month())),
                   static_cast<int>(static_cast<unsigned>(date.day())),
                   static_cast<int>(time.hours().count()),
                   static_cast<int>(time.minutes().count()),
                   static_cast<int>(time.seconds().count()),
                   static_cast<int>(time.subseconds().count())};
}

}  // namespace

ScriptedPlatform::ScriptedPlatform() : arguments_{"C:\\ZORVCL.EXE"}, drives_(kDriveC) {}

void ScriptedPlatform::SetArguments(std::vector<std::string> arguments) {
  arguments_ = std::move(arguments);
  // TypedArguments starts at begin() + 1, so element 0 must exist even for an empty list.
  if (arguments_.empty()) arguments_.emplace_back();
  ArgumentsChanged();
}

void ScriptedPlatform::SetDriveCategory(char letter, DriveCategory category) {
  if (letter >= 'A' && letter <= 'Z') categories_[static_cast<std::size_t>(letter - 'A')] = category;
}

void ScriptedPlatform::QueueKeys(std::string_view keys) {
  for (char key : keys) keys_.push_back(static_cast<std::uint8_t>(key));
}

void ScriptedPlatform::Exit(int code) { throw TestExit{code}; }

void ScriptedPlatform::SetTitle(std::string_view title) {
  Mark("<title:");
  Mark(title);
  Mark(">");
}

void ScriptedPlatform::SetTextColor(int color) {
  Mark("<");
  Mark(std::to_string(color));
  Mark(">");
}

void ScriptedPlatform::SetBackgroundColor(int color) {
  Mark("<bg");
  Mark(std::to_string(color));
  Mark(">");
}

void ScriptedPlatform::Write(std::string_view text) {
  text_ += text;
  for (char c : text) {
    // Only text is doubled here, as Mark appends its marks unchanged: "a<b" is recorded as "a<<b".
    if (c == '<') transcript_ += '<';
    transcript_ += c;
  }
  line_.Wrote(text);
}

void ScriptedPlatform::EndLine() {
  text_ += '\n';
  transcript_ += '\n';
  line_.Ended();
}

void ScriptedPlatform::ClearToEndOfLine() { Mark("<clr>"); }

void ScriptedPlatform::WriteErrorLine(std::string_view text) {
  if (!line_.atStart()) EndLine();
  errors_ += text;
  errors_ += '\n';
}

std::uint8_t ScriptedPlatform::ReadKey() {
  // An empty queue answers Esc instead of blocking the test.
  if (keys_.empty()) return kKeyEsc;
  const std::uint8_t key = keys_.front();
  keys_.pop_front();
  return key;
}

DriveCategory ScriptedPlatform::ScriptedCategoryOf(char letter) const {
  if (!InDriveSet(drives_, letter)) return DriveCategory::kInvalid;
  // The set check above rejects letters outside A to Z, which keeps this index within the 26
  // categories.
  return categories_[static_cast<std::size_t>(letter - 'A')].value_or(DriveCategory::kUnknown);
}

void ScriptedPlatform::Sleep(int milliseconds) {
  sleeps_.push_back(milliseconds);
  now_ = Advanced(now_, milliseconds);
}

}  // namespace zorv::platform
