// The programs the comparison runs and what their output says: how many
// files each scanned and how many it flagged. The peers (clamscan, yara)
// get small signature sets of their own, written into the scratch folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zorv::bench {

enum class ScannerKind { kFloor, kZorvcl, kClamscan, kYara };

struct OutputCounts {
  std::optional<std::uint64_t> files;  // nothing when the program does not say
  std::uint64_t flagged = 0;           // infected and suspicious files
};

// Reads the counts from a run's output; nothing when the output lacks them.
std::optional<OutputCounts> ParseOutputCounts(ScannerKind kind, const std::string& output);

// The signatures of the peers: a test string rule and a few hex patterns
// that no file of the generated tree holds. Each returns the path of what it
// wrote into `folder`.
std::string WriteClamscanSignatures(const std::string& folder);
std::string WriteYaraRules(const std::string& folder);

// The argument lists that scan `target`: clamscan with its statistics, yara
// on one thread.
std::vector<std::string> ClamscanArguments(const std::string& program,
                                           const std::string& signatures,
                                           const std::string& target);
std::vector<std::string> YaraArguments(const std::string& program, const std::string& rules,
                                       const std::string& target);

}  // namespace zorv::bench
