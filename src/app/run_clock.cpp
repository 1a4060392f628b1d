// The run clock: the start mark and the elapsed time, in milliseconds of the
// local date and time counted from day 1 of year 1 (Gregorian calendar).
#include <string>

#include "app/run_services.h"
#include "app/two_digits.h"

namespace zorv::app {
namespace {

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

}  // namespace

std::int64_t MillisecondsOf(const platform::LocalTime& t) {
  return DaysBefore(t) * kMsPerDay + t.hour * kMsPerHour + t.minute * kMsPerMinute +
         t.second * kMsPerSecond + t.millisecond;
}

void TakeStartMark(RunContext& run) {
  run.platform.Write("    ");
  run.stats.startMark = MillisecondsOf(run.platform.Now());
}

std::string ElapsedText(RunContext& run) {
  const std::int64_t elapsed = MillisecondsOf(run.platform.Now()) - run.stats.startMark;
  // Hours count modulo 24; a local clock set back during the run wraps the
  // same way instead of showing negative fields.
  const std::int64_t ofDay = ((elapsed % kMsPerDay) + kMsPerDay) % kMsPerDay;
  const int hours = static_cast<int>(ofDay / kMsPerHour);
  const int minutes = static_cast<int>(ofDay % kMsPerHour / kMsPerMinute);
  const int seconds = static_cast<int>(ofDay % kMsPerMinute / kMsPerSecond);
  return TwoDigits(hours) + ":" + TwoDigits(minutes) + ":" + TwoDigits(seconds);
}

}  // namespace zorv::app
