// Decimal text of a clock field with a leading "0" when it has one digit.
#pragma once

#include <string>

namespace zorv::app {

inline std::string TwoDigits(int value) {
  std::string text = value < 10 ? "0" : "";
  text += std::to_string(value);
  return text;
}

}  // namespace zorv::app
