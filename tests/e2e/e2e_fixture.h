// Runs of the built zorvcl in a temporary folder, its current directory,
// with piped input.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace zorv::e2e {

// A script that the VBS heuristic finds suspicious and that harms nothing.
inline constexpr const char* kSuspiciousVbs =
    "' .RegWrite \\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\r\n";

class ScannerRun : public ::testing::Test {
 protected:
  // Runs zorvcl with `arguments`; `input` is its standard input.
  zorv::testing::ProcessResult Scan(const std::vector<std::string>& arguments,
                                    const std::optional<std::string>& input = "") {
    std::vector<std::string> command{zorv::testing::ZorvclPath()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return zorv::testing::RunProcess(command, dir.path(), input, kTimeout);
  }
  // The name the walk gives a file of the folder named as the target.
  [[nodiscard]] std::string Walked(const std::string& relative) const {
    return dir.path() + "/" + relative;
  }

  static constexpr std::chrono::seconds kTimeout{60};
  zorv::testing::TempFolder dir;
};

// The console text with the progress line's carriage returns as line ends.
inline std::string Lines(std::string out) {
  for (char& c : out) {
    if (c == '\r') c = '\n';
  }
  return out;
}

inline bool Holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

}  // namespace zorv::e2e
