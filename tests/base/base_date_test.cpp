/*
 * Pins the day arithmetic behind the base's age warning: DayNumber turns a year, month and day
 * into one integer, and BaseAgeDays subtracts two of these. Months are spread evenly, so ages
 * across month and year ends differ from the calendar.
 */
#include <gtest/gtest.h>

#include "base/base_date.h"

namespace zorv::base {
namespace {

TEST(DayNumber, MonthTermsAreThreeHundredSixTenths) {
  // 306 * month / 10, cut down: month 2 gives 61.2, so 61.
  const int terms[] = {30, 61, 91, 122, 153, 183, 214, 244, 275, 306, 336, 367};
  for (int month = 1; month <= 12; ++month) {
    EXPECT_EQ(DayNumber(0, static_cast<std::uint16_t>(month), 0), terms[month - 1]) << month;
  }
  EXPECT_EQ(DayNumber(0, 0, 0), 0);
  // 1461 * 2000 / 4 - 20 + 5
  EXPECT_EQ(DayNumber(2000, 0, 0), 730485);
  // The largest inputs stay well inside 32 bits.
  EXPECT_EQ(DayNumber(65535, 65535, 65535), 26007072);
}

TEST(BaseAgeDays, IsTheDayNumberDifferenceNotACalendarCount) {
  // From 2000-12-20 to 2001-1-21 the year adds 365, the month 30 - 367 = -337 and the day 1: 29,
  // where a calendar counts 32.
  const struct {
    BaseDate base, today;
    std::int32_t age;
    bool warns;
  } cases[] = {
      {{2000, 12, 20}, {2001, 1, 21}, 29, false},
      {{2000, 12, 20}, {2001, 1, 22}, 30, true},
      {{2000, 12, 20}, {2000, 12, 31}, 11, false},
      {{2000, 12, 20}, {2001, 1, 1}, 9, false},  // the count falls at the turn of the year
      {{2001, 2, 28}, {2001, 3, 1}, 3, false},
      {{2001, 3, 1}, {2001, 2, 28}, -3, false},  // a base from the future
      {{2001, 1, 1}, {2001, 1, 1}, 0, false},
      {{0, 0, 0}, {2001, 1, 1}, 730881, true},
  };
  for (const auto& c : cases) {
    const std::int32_t age = BaseAgeDays(c.today, c.base);
    EXPECT_EQ(age, c.age) << c.base.year << "-" << c.base.month << "-" << c.base.day << " to "
                          << c.today.year << "-" << c.today.month << "-" << c.today.day;
    EXPECT_EQ(age >= kMaxBaseAgeDays, c.warns);
  }
}

}  // namespace
}  // namespace zorv::base
