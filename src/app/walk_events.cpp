/*
 * Carries what the walk meets into the run: a file is scanned now or arrives with its finding, and
 * a problem becomes an I/O error line.
 */
#include "app/walk_events.h"

#include <string>

#include "app/file_outcome.h"
#include "app/report.h"

namespace zorv::app {

void WalkEvents::HandleFile(platform::WalkedEntry& file, engine::ScanOutcome* scanned) {
  if (scanned == nullptr) {
    // An empty result leaves both the file count and the byte total unchanged.
    if (app::HandleFile(run_, file)) CountFile(file);
    return;
  }
  // No regular file any more: left out, as by a listing that looked at it.
  if (file.gone()) return;
  // Moves the finding out of the caller's outcome, so the callback can deliver it only once.
  HandleScannedFile(run_, file, [&] { return std::move(*scanned); });
  CountFile(file);
}

void WalkEvents::CountFile(const platform::WalkedEntry& file) {
  ++run_.stats.filesScanned;
  run_.stats.bytesScanned += static_cast<std::int64_t>(file.size());
}

void WalkEvents::HandleProblem(std::string_view name, walk::WalkProblem problem, int code) {
  // Only a listing failure shows its code: 5 gives " : I/O list error (5) ".
  const std::string text = problem == walk::WalkProblem::kNameTooLong
                               ? std::string(" : I/O name too long ")
                               : " : I/O list error (" + std::to_string(code) + ") ";
  platform::Console& console = run_.platform.console();
  ++run_.stats.ioErrors;
  const std::string shownName = console.ShownName(name);
  WriteReportLine(run_, NameLine(shownName, text));
  console.ClearToEndOfLine();
  console.Write(shownName);
  console.SetTextColor(platform::kColorWhite);
  console.Write(text);
  console.EndLine();
  console.SetTextColor(platform::kColorLightGrey);
}

}  // namespace zorv::app
