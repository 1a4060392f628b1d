/*
 * Prepares the peers' signature files and command lines, and turns what a scanner printed into
 * counts. Each writer returns the path of its file, which the matching argument list takes as
 * signatures or rules. Both writers draw on one test string and one pattern array, respelled where
 * a peer's syntax differs. Once a scanner has run, its kind decides how ParseOutputCounts reads
 * the output.
 */
#include "compare/scanner_outputs.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>
#include <string_view>

#include "compare/io_floor.h"

namespace zorv::bench {
namespace {

// Goes into the yara rule between plain quotes, so a quote or backslash here would need escaping
// there.
constexpr std::string_view kTestString = "ZORV-COMPARE-HARMLESS-TEST-STRING";

// Byte patterns (hex, "??" for any byte) that the peers search anywhere in a file.
constexpr std::array<std::string_view, 6> kHexPatterns{
    "e8c3a15f9d4e7b2a6c01f39b",     "4d5a??00c7d2e1f08a9b3c4d5e6f", "b4ff33c98ed9cd21??9e7a",
    "0f1e2d3c4b5a69788796a5b4c3d2", "60e8000000005d81ed??7f3a",     "deadc0de5ca1ab1e0ddba11f",
};

// The number after `label` in `text`, when `label` is there.
std::optional<std::uint64_t> NumberAfter(const std::string& text, std::string_view label) {
  // The last occurrence counts, so a summary at the end wins over the same words printed earlier,
  // in a file name for instance.
  const std::size_t at = text.rfind(label);
  if (at == std::string::npos) return std::nullopt;
  std::istringstream in(text.substr(at + label.size()));
  std::uint64_t value = 0;
  if (!(in >> value)) return std::nullopt;
  return value;
}

std::string HexOf(std::string_view text) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const char c : text) {
    // Where char is signed, a byte above 127 would give a negative index without the cast. 'Z'
    // (0x5a) becomes "5a".
    hex += kDigits[static_cast<unsigned char>(c) >> 4];
    hex += kDigits[static_cast<unsigned char>(c) & 15];
  }
  return hex;
}

// "4d5a??00" as yara writes a hex string: "4d 5a ?? 00".
std::string YaraHex(std::string_view pattern) {
  std::string spaced;
  for (std::size_t i = 0; i < pattern.size(); i += 2) {
    if (i > 0) spaced += ' ';
    spaced += pattern.substr(i, 2);
  }
  return spaced;
}

}  // namespace

std::optional<OutputCounts> ParseOutputCounts(ScannerKind kind, const std::string& output) {
  OutputCounts counts;
  switch (kind) {
    case ScannerKind::kFloor: {
      std::uint64_t files = 0;
      if (!ParseFloorCountLine(output, &files)) return std::nullopt;
      counts.files = files;
      return counts;
    }
    case ScannerKind::kZorvcl: {
      // The padding before the colon is part of each label and must match the output exactly.
      counts.files = NumberAfter(output, "Scanned files        : ");
      const auto infected = NumberAfter(output, "Infected files       : ");
      const auto suspicious = NumberAfter(output, "Suspicious files     : ");
      if (!counts.files || !infected || !suspicious) return std::nullopt;
      counts.flagged = *infected + *suspicious;
      return counts;
    }
    case ScannerKind::kClamscan: {
      counts.files = NumberAfter(output, "Scanned files: ");
      const auto infected = NumberAfter(output, "Infected files: ");
      if (!counts.files || !infected) return std::nullopt;
      counts.flagged = *infected;
      return counts;
    }
    // An empty output is a valid result here, with 0 flagged, and files stays unset.
    case ScannerKind::kYara:
      // One line per rule that matched a file, nothing else.
      counts.flagged = static_cast<std::uint64_t>(std::count(output.begin(), output.end(), '\n'));
      return counts;
  }
  return std::nullopt;
}

std::string WriteClamscanSignatures(const std::string& folder) {
  const std::string path = folder + "/compare.ndb";
  std::ofstream out(path);
  // Name:TargetType:Offset:HexSignature, target 0 (any file) anywhere in it.
  out << "Compare.Test.String:0:*:" << HexOf(kTestString) << "\n";
  for (std::size_t i = 0; i < kHexPatterns.size(); ++i) {
    out << "Compare.Hex." << i + 1 << ":0:*:" << kHexPatterns[i] << "\n";
  }
  // The stream closes on return, which flushes the signatures before the caller can use the path.
  return path;
}

std::string WriteYaraRules(const std::string& folder) {
  const std::string path = folder + "/compare.yar";
  std::ofstream out(path);
  out << "rule compare_test_string { strings: $a = \"" << kTestString << "\" condition: $a }\n";
  // Four hex rules, so that with the string rule there are five.
  for (std::size_t i = 0; i < 4; ++i) {
    out << "rule compare_hex_" << i + 1 << " { strings: $a = { " << YaraHex(kHexPatterns[i])
        << " } condition: $a }\n";
  }
  return path;
}

std::vector<std::string> ClamscanArguments(const std::string& program,
                                           const std::string& signatures,
                                           const std::string& target) {
  // Naming a database makes clamscan load it in place of its default one.
  return {program, "--recursive", "--database=" + signatures, target};
}

std::vector<std::string> YaraArguments(const std::string& program, const std::string& rules,
                                       const std::string& target) {
  // yara expects the rules file before the target.
  return {program, "--recursive", "--threads=1", rules, target};
}

}  // namespace zorv::bench
