// Runs of the built zorvcl in a temporary folder, its current directory,
// with piped input.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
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
// The command that runs what follows it as the unprivileged user nobody.
inline const std::vector<std::string> kAsNobody = {"setpriv", "--reuid=65534", "--regid=65534",
                                                   "--clear-groups"};

// Why the scanner cannot be run as nobody here, or "" when it can: that
// needs root, a setpriv that drops privileges, and a scanner nobody may
// read (a build folder inside a folder closed to others is out of reach).
inline std::string WhyNoUnprivilegedRun(const std::string& folder) {
  if (::geteuid() != 0) return "dropping privileges needs root; this run is not root";
  std::vector<std::string> probe = kAsNobody;
  probe.push_back("true");
  if (zorv::testing::RunProcess(probe, folder).exitCode != 0) {
    return "setpriv cannot drop privileges here";
  }
  // The scanner checks its own file, so nobody must be able to read it.
  probe.back() = "test";
  probe.insert(probe.end(), {"-r", zorv::testing::ZorvclPath()});
  if (zorv::testing::RunProcess(probe, folder).exitCode != 0) {
    return "nobody cannot read " + zorv::testing::ZorvclPath() +
           ": a folder on its path is closed to others";
  }
  return "";
}

inline std::string Lines(std::string out) {
  for (char& c : out) {
    if (c == '\r') c = '\n';
  }
  return out;
}

inline bool Holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// How often `part` occurs in `text`, overlapping occurrences included.
inline int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The content of the shipped sample `name` (data/samples).
inline std::string Sample(const std::string& name) {
  std::ifstream in(zorv::testing::SourceDir() + "/data/samples/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace zorv::e2e
