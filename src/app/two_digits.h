// Decimal text of a clock field with a leading "0" when it has one digit.
#pragma once

#include <string>

namespace zorv::app {

inline std::string TwoDigits(int value) {
  return (value < 10 ? "0" : "") + std::to_string(value);
}

}  // namespace zorv::app
