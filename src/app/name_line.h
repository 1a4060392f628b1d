// The report's form of a line about one name: a blank, the full name and
// the text that follows it.
#pragma once

#include <string>
#include <string_view>

namespace zorv::app {

inline std::string NameLine(std::string_view fullName, std::string_view text) {
  std::string line(1, ' ');
  line += fullName;
  line += text;
  return line;
}

}  // namespace zorv::app
