// Whole text files in and out for the comparison's own files (stamps, outputs).
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace zorv::bench {

// The whole content of a file; empty when it cannot be read.
inline std::string ReadWholeText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace zorv::bench
