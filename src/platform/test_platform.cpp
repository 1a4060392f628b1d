/*
 * Plays the console, keyboard, clock and exit of a run from scripted values and records what the
 * run does. Text goes to the plain text and the transcript alike, while colour, clear and title
 * calls leave marks in the transcript only. Sleeping records the request and moves the scripted
 * clock without waiting.
 */
#include "platform/test_platform.h"

#include <ctime>
#include <stdexcept>

#include "platform/name_rules.h"
#include "platform/posix/posix_fs_types.h"

namespace zorv::platform {

namespace {

constexpr std::uint32_t kDriveC = 1u << ('C' - 'A');

// Adds milliseconds to a local time, carrying into seconds, days, months and
// years by the calendar.
LocalTime Advanced(const LocalTime& t, int milliseconds) {
  // The old milliseconds join the sum first: 999 plus 1500 is 2499, which carries 2 seconds and
  // leaves 499.
  const long long total = t.millisecond + static_cast<long long>(milliseconds);
  tm calendar{};
  calendar.tm_year = t.year - 1900;
  calendar.tm_mon = t.month - 1;
  calendar.tm_mday = t.day;
  calendar.tm_hour = t.hour;
  calendar.tm_min = t.minute;
  calendar.tm_sec = t.second;
  // timegm and gmtime_r both work in UTC, so the host's time zone and daylight saving cannot shift
  // the result.
  const time_t seconds = ::timegm(&calendar) + static_cast<time_t>(total / 1000);
  tm out{};
  ::gmtime_r(&seconds, &out);
  return LocalTime{out.tm_year + 1900, out.tm_mon + 1, out.tm_mday, out.tm_hour,
                   out.tm_min,         out.tm_sec,     static_cast<int>(total % 1000)};
}

}  // namespace

int RunToExit(const std::function<void()>& body) {
  try {
    body();
  } catch (const TestExit& exit) {
    return exit.code;
  }
  throw std::logic_error("RunToExit: the body returned without calling Platform::Exit");
}

TestPlatform::TestPlatform(std::string driveCRoot)
    : HostFilesPlatform(std::move(driveCRoot)), arguments_{"C:\\ZORVCL.EXE"}, drives_(kDriveC) {
}

void TestPlatform::SetArguments(std::vector<std::string> arguments) {
  arguments_ = std::move(arguments);
  // Element 0 must exist, or begin() + 1 below would step past the end of an empty vector.
  if (arguments_.empty()) arguments_.emplace_back();
  files_.SetTypedArguments(std::vector<std::string>(arguments_.begin() + 1, arguments_.end()));
}

void TestPlatform::SetDriveCategory(char letter, DriveCategory category) {
  if (letter >= 'A' && letter <= 'Z') categories_[static_cast<std::size_t>(letter - 'A')] = category;
}

void TestPlatform::QueueKeys(std::string_view keys) {
  for (char key : keys) keys_.push_back(static_cast<std::uint8_t>(key));
}

void TestPlatform::Exit(int code) { throw TestExit{code}; }

void TestPlatform::SetTitle(std::string_view title) {
  Mark("<title:");
  Mark(title);
  Mark(">");
}

void TestPlatform::SetTextColor(int color) {
  Mark("<");
  Mark(std::to_string(color));
  Mark(">");
}

void TestPlatform::SetBackgroundColor(int color) {
  Mark("<bg");
  Mark(std::to_string(color));
  Mark(">");
}

void TestPlatform::Write(std::string_view text) {
  text_ += text;
  for (char c : text) {
    // Only text is doubled here; Mark appends its "<" single, which keeps the two apart.
    if (c == '<') transcript_ += '<';
    transcript_ += c;
  }
  // Marks do not reach line_, so a colour or title call alone does not count as an open line for
  // WriteErrorLine.
  line_.Wrote(text);
}

void TestPlatform::EndLine() {
  text_ += '\n';
  transcript_ += '\n';
  line_.Ended();
}

void TestPlatform::ClearToEndOfLine() { Mark("<clr>"); }

void TestPlatform::WriteErrorLine(std::string_view text) {
  if (!line_.atStart()) EndLine();
  errors_ += text;
  errors_ += '\n';
}

std::uint8_t TestPlatform::ReadKey() {
  // With the queue used up, Esc is returned at once instead of blocking the test.
  if (keys_.empty()) return kKeyEsc;
  const std::uint8_t key = keys_.front();
  keys_.pop_front();
  return key;
}

DriveCategory TestPlatform::DriveCategoryOf(char letter) {
  if (!InDriveSet(drives_, letter)) return DriveCategory::kInvalid;
  return categories_[static_cast<std::size_t>(letter - 'A')].value_or(DriveCategory::kUnknown);
}

void TestPlatform::Sleep(int milliseconds) {
  sleeps_.push_back(milliseconds);
  now_ = Advanced(now_, milliseconds);
}

}  // namespace zorv::platform
