// The day count of the base's age test. It is deliberately not a calendar
// count: the month term is (306 * month) div 10 without moving the year's
// start to March, so steps between months do not all match the month lengths
// and the count can fall at the turn of a year. The age test uses it as is.
#pragma once

#include <cstdint>

namespace zorv::base {

// A base older than this many days by DayNumber draws the age warning.
inline constexpr std::int32_t kMaxBaseAgeDays = 30;

struct BaseDate {
  std::uint16_t year = 0;
  std::uint16_t month = 0;
  std::uint16_t day = 0;
};

// (1461 * year) div 4 + (306 * month) div 10 + day - year div 100 + year div 400.
std::int32_t DayNumber(std::uint16_t year, std::uint16_t month, std::uint16_t day);

// DayNumber of today minus DayNumber of the base date.
std::int32_t BaseAgeDays(const BaseDate& today, const BaseDate& base);

}  // namespace zorv::base
