/*
 * Splits in one pass that flips a flag at each double quote, so a"b c"d becomes the single
 * argument ab cd and an unclosed quote runs to the end.
 */
#include "platform/command_line.h"

namespace zorv::platform {

std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> arguments;
  std::string current;
  bool quoted = false;
  for (const char c : line) {
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && static_cast<unsigned char>(c) <= ' ') {
      if (!current.empty()) arguments.push_back(std::move(current));
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) arguments.push_back(std::move(current));
  return arguments;
}

}  // namespace zorv::platform
