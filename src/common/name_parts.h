// Splitting of a full name into directory part, name and extension.
#pragma once

#include <string_view>

namespace zorv::common {

struct NameParts {
  std::string_view directory;  // up to and including the last separator
  std::string_view name;       // between the directory part and the extension
  std::string_view extension;  // from the last "." after the directory part, dot included
};

// `separators` are the characters that end a directory part (the platform's).
constexpr NameParts SplitName(std::string_view fullName, std::string_view separators) {
  const auto lastSeparator = fullName.find_last_of(separators);
  const std::size_t nameStart = lastSeparator == std::string_view::npos ? 0 : lastSeparator + 1;
  const auto dot = fullName.rfind('.');
  const std::size_t extensionStart =
      (dot == std::string_view::npos || dot < nameStart) ? fullName.size() : dot;
  return NameParts{fullName.substr(0, nameStart),
                   fullName.substr(nameStart, extensionStart - nameStart),
                   fullName.substr(extensionStart)};
}

}  // namespace zorv::common
