// The statistics block at the end of every run; the console only.
#include <string>

#include "app/run_services.h"

namespace zorv::app {
namespace {

// Wide enough to blank out the file name the progress line left behind.
constexpr std::size_t kBlankLineWidth = 79;

// Kilobytes of 1000 bytes, rounded to the nearest whole number with halves
// away from zero.
std::int64_t RoundedKilobytes(std::int64_t bytes) {
  std::int64_t whole = bytes / 1000;
  const std::int64_t rest = bytes % 1000;
  if (rest >= 500) ++whole;
  if (rest <= -500) --whole;
  return whole;
}

// White marks a count above zero.
int CountColor(std::int32_t count) {
  return count > 0 ? platform::kColorWhite : platform::kColorLightGrey;
}

void WriteLine(platform::Platform& console, std::string_view label, const std::string& value) {
  console.Write(label);
  console.Write(value);
  console.EndLine();
}

}  // namespace

void PrintStatistics(RunContext& run) {
  platform::Platform& console = run.platform;
  const ScanStats& stats = run.stats;
  console.Write(std::string(kBlankLineWidth, ' '));
  console.EndLine();
  console.EndLine();
  WriteLine(console, "Scanned files        : ", std::to_string(stats.filesScanned));
  WriteLine(console, "Total scan (bytes)   : ",
            std::to_string(RoundedKilobytes(stats.bytesScanned)) + " K/bytes");
  if (stats.ioErrors > 0) {
    console.SetTextColor(CountColor(stats.ioErrors));
    WriteLine(console, "I/O error(s)         : ", std::to_string(stats.ioErrors));
  }
  console.SetTextColor(CountColor(stats.infectedFiles));
  WriteLine(console, "Infected files       : ", std::to_string(stats.infectedFiles));
  console.SetTextColor(CountColor(stats.suspiciousFiles));
  WriteLine(console, "Suspicious files     : ", std::to_string(stats.suspiciousFiles));
  console.SetTextColor(platform::kColorLightGrey);
  WriteLine(console, "Time                 : ", ElapsedText(run));
}

}  // namespace zorv::app
