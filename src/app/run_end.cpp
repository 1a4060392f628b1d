#include "app/run_end.h"

#include "app/walk_events.h"

#include <cstdlib>

#include "app/report.h"

namespace zorv::app {
namespace {

// Every end of a run first stops a walk running ahead with its scans: no
// thread may list, read the base or a file once the run is over.
void StopScansAhead(RunContext& run) {
  if (run.walkAhead != nullptr) run.walkAhead->Stop();
}

// The run clock counts milliseconds of the local date and time from day 1 of
// year 1 (Gregorian calendar).
constexpr std::int64_t kMsPerSecond = 1000;
constexpr std::int64_t kMsPerMinute = 60 * kMsPerSecond;
constexpr std::int64_t kMsPerHour = 60 * kMsPerMinute;
constexpr std::int64_t kMsPerDay = 24 * kMsPerHour;

constexpr bool IsLeapYear(std::int64_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

constexpr int kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

std::int64_t DaysBefore(const platform::LocalTime& t) {
  const std::int64_t yearsBefore = t.year - 1;
  std::int64_t days = 365 * yearsBefore + yearsBefore / 4 - yearsBefore / 100 + yearsBefore / 400;
  days += kDaysBeforeMonth[(t.month - 1) % 12];
  if (t.month > 2 && IsLeapYear(t.year)) ++days;
  return days + t.day - 1;
}

// Wide enough to blank out the file name the progress line left behind.
constexpr std::size_t kBlankLineWidth = 79;

// Kilobytes of 1000 bytes, rounded to the nearest whole number with halves
// away from zero.
std::int64_t RoundedKilobytes(std::int64_t bytes) {
  std::int64_t whole = bytes / 1000;
  const std::int64_t rest = bytes % 1000;
  if (rest >= 500) ++whole;
  if (rest <= -500) --whole;
  return whole;
}

// White marks a count above zero.
int CountColor(std::int32_t count) {
  return count > 0 ? platform::kColorWhite : platform::kColorLightGrey;
}

void WriteStatisticsLine(platform::Console& console, std::string_view label, const std::string& value) {
  console.Write(label);
  console.Write(value);
  console.EndLine();
}

}  // namespace

void TakeStartMark(RunContext& run) {
  run.platform.console().Write("    ");
  run.stats.startMark = MillisecondsOf(run.platform.process().Now());
}

std::int64_t MillisecondsOf(const platform::LocalTime& t) {
  return DaysBefore(t) * kMsPerDay + t.hour * kMsPerHour + t.minute * kMsPerMinute +
         t.second * kMsPerSecond + t.millisecond;
}

std::string ElapsedText(RunContext& run) {
  const std::int64_t elapsed = MillisecondsOf(run.platform.process().Now()) - run.stats.startMark;
  // Hours count modulo 24; a local clock set back during the run wraps the
  // same way instead of showing negative fields.
  const std::int64_t ofDay = ((elapsed % kMsPerDay) + kMsPerDay) % kMsPerDay;
  const int hours = static_cast<int>(ofDay / kMsPerHour);
  const int minutes = static_cast<int>(ofDay % kMsPerHour / kMsPerMinute);
  const int seconds = static_cast<int>(ofDay % kMsPerMinute / kMsPerSecond);
  return TwoDigits(hours) + ":" + TwoDigits(minutes) + ":" + TwoDigits(seconds);
}

std::string TwoDigits(int value) {
  std::string text = value < 10 ? "0" : "";
  text += std::to_string(value);
  return text;
}

void PrintStatistics(RunContext& run) {
  platform::Console& console = run.platform.console();
  const ScanStats& stats = run.stats;
  console.Write(std::string(kBlankLineWidth, ' '));
  console.EndLine();
  console.EndLine();
  WriteStatisticsLine(console, "Scanned files        : ", std::to_string(stats.filesScanned));
  WriteStatisticsLine(console, "Total scan (bytes)   : ",
                      std::to_string(RoundedKilobytes(stats.bytesScanned)) + " K/bytes");
  if (stats.ioErrors > 0) {
    console.SetTextColor(CountColor(stats.ioErrors));
    WriteStatisticsLine(console, "I/O error(s)         : ", std::to_string(stats.ioErrors));
  }
  console.SetTextColor(CountColor(stats.infectedFiles));
  WriteStatisticsLine(console, "Infected files       : ", std::to_string(stats.infectedFiles));
  console.SetTextColor(CountColor(stats.suspiciousFiles));
  WriteStatisticsLine(console, "Suspicious files     : ", std::to_string(stats.suspiciousFiles));
  console.SetTextColor(platform::kColorLightGrey);
  WriteStatisticsLine(console, "Time                 : ", ElapsedText(run));
}

void FinishRun(RunContext& run, int code) {
  StopScansAhead(run);
  PrintStatistics(run);
  CloseReport(run);
  run.virusBase.Release();
  if (code == kExitBaseCorrupted) {
    run.platform.console().Write("File ZORV.AVB is corrupted!");
    run.platform.console().EndLine();
    run.platform.console().Write("Update or restore you antivirus base!");
    run.platform.console().EndLine();
  }
  run.platform.process().Exit(code);
  std::abort();  // Exit never returns; the compiler cannot see that through a virtual call
}

void RuntimeError(RunContext& run, int code, std::string_view operation, std::string_view name) {
  StopScansAhead(run);
  std::string line = "Runtime error " + std::to_string(code) + " at ";
  line += operation;
  if (!name.empty()) {
    line += ' ';
    line += run.platform.console().ShownName(name);
  }
  run.platform.console().WriteErrorLine(line);
  run.platform.process().Exit(code);
  std::abort();  // Exit never returns; the compiler cannot see that through a virtual call
}

}  // namespace zorv::app
