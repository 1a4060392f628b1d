// What the scan of one file found, the verdict text the console scanner
// shows for it, and how the console scanner treats a verdict text: the
// texts and the tests of them in one place.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace zorv::engine {

// What a scan found. Each has one verdict text (VerdictText).
enum class Finding {
  kNothing,           // nothing: ""
  kInfected,          // a record of the base: ": infected NAME"
  kSuspicious,        // a suspicion record or a script heuristic: ": suspicion NAME"
  kComSuspicious,     // the COM heuristic: " : suspicion COM.Virus"
  kScriptUnreadable,  // a script heuristic could not read the file: " - I/O error"
  kNoScan,            // a no-scan extension while only executables are scanned: " : no scan"
  kEmpty,             // an empty file: "0 size"
  kOpenFailed,        // the open failed: ": I/O open error (N) "
  kReadFailed,        // the size question or the first read failed: ": I/O read error (N) "
};

struct ScanResult {
  ScanResult(Finding found = Finding::kNothing, std::string detection = {}, int error = 0)
      : finding(found), name(std::move(detection)), errorCode(error) {}

  Finding finding;
  std::string name;  // the detection name, for kInfected and kSuspicious
  int errorCode;     // the system's error number, for kOpenFailed and kReadFailed

  [[nodiscard]] bool found() const { return finding != Finding::kNothing; }
  friend bool operator==(const ScanResult&, const ScanResult&) = default;
};

// The verdict text of `result`. No text names the file, so nothing in a
// file's name can turn it into a verdict; a detection name can hold any
// text, which the tests below then read as it is.
std::string VerdictText(const ScanResult& result);

// How the console scanner treats a verdict text, read only through tests of
// the text, byte-wise and case-sensitive, so that a detection name that
// holds such words counts as they say ("X.suspicious" in an infection is a
// suspicion too).
struct VerdictTraits {
  bool quiet = false;       // empty, a first "0" or ": no scan": no line, handled as clean
  bool infected = false;    // holds "infected"
  bool suspicious = false;  // holds "suspi"
  bool ioError = false;     // begins with ": I/O " or is " - I/O error": not examined
};
VerdictTraits TraitsOf(std::string_view verdict);

}  // namespace zorv::engine
