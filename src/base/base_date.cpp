/*
 * Reduces each date to one integer by truncating divisions and subtracts the two.
 */
#include "base/base_date.h"

namespace zorv::base {

std::int32_t DayNumber(std::uint16_t year, std::uint16_t month, std::uint16_t day) {
  const std::int32_t y = year;
  return (1461 * y) / 4 + (306 * std::int32_t{month}) / 10 + std::int32_t{day} - y / 100 + y / 400;
}

// From 28 February to 1 March of one year the result is 92 - 89 = 3.
std::int32_t BaseAgeDays(const BaseDate& today, const BaseDate& base) {
  return DayNumber(today.year, today.month, today.day) - DayNumber(base.year, base.month, base.day);
}

}  // namespace zorv::base
