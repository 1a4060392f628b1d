/*
 * Turns a finding into its verdict text and, the other way, sorts a verdict text into traits. The
 * two directions share only the wording: TraitsOf never sees a Finding, so rewording a constant
 * can change how a verdict is treated.
 */
#include "engine/scan_result.h"

namespace zorv::engine {
namespace {

constexpr std::string_view kInfectedPrefix = ": infected ";
constexpr std::string_view kSuspicionPrefix = ": suspicion ";
constexpr std::string_view kComSuspicion = " : suspicion COM.Virus";
constexpr std::string_view kScriptUnreadable = " - I/O error";
constexpr std::string_view kNoScanText = " : no scan";
constexpr std::string_view kEmptyFileText = "0 size";
constexpr std::string_view kOpenErrorPrefix = ": I/O open error (";
constexpr std::string_view kReadErrorPrefix = ": I/O read error (";
constexpr std::string_view kIoErrorSuffix = ") ";
// Must stay the common beginning of the open and read error prefixes, or TraitsOf stops counting
// those verdicts as I/O errors.
constexpr std::string_view kIoErrorStart = ": I/O ";

std::string Joined(std::string_view prefix, std::string_view rest) {
  std::string text(prefix);
  text += rest;
  return text;
}

std::string ErrorText(std::string_view prefix, int errorCode) {
  std::string text = Joined(prefix, std::to_string(errorCode));
  text += kIoErrorSuffix;
  return text;
}

bool Holds(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

}  // namespace

std::string VerdictText(const ScanResult& result) {
  switch (result.finding) {
    case Finding::kNothing:
      return {};
    case Finding::kInfected:
      return Joined(kInfectedPrefix, result.name);
    case Finding::kSuspicious:
      return Joined(kSuspicionPrefix, result.name);
    case Finding::kComSuspicious:
      return std::string(kComSuspicion);
    case Finding::kScriptUnreadable:
      return std::string(kScriptUnreadable);
    case Finding::kNoScan:
      return std::string(kNoScanText);
    case Finding::kEmpty:
      return std::string(kEmptyFileText);
    case Finding::kOpenFailed:
      return ErrorText(kOpenErrorPrefix, result.errorCode);
    case Finding::kReadFailed:
      return ErrorText(kReadErrorPrefix, result.errorCode);
  }
  // Reached only by a value outside the enumerators, which then reads like nothing found.
  return {};
}

// The empty test comes first because front() on an empty view is undefined. "0 size" is quiet
// through its first character, " : no scan" through the part after its blank; " - I/O error" lacks
// the common start, so it is compared whole.
VerdictTraits TraitsOf(std::string_view verdict) {
  return {
      .quiet = verdict.empty() || verdict.front() == '0' || Holds(verdict, ": no scan"),
      .infected = Holds(verdict, "infected"),
      .suspicious = Holds(verdict, "suspi"),
      .ioError = verdict.starts_with(kIoErrorStart) || verdict == kScriptUnreadable,
  };
}

}  // namespace zorv::engine
