#include "app/handle_file.h"

#include "app/cancel_question.h"
#include "app/name_display.h"
#include "app/name_line.h"
#include "app/run_services.h"
#include "app/verdict.h"

namespace zorv::app {
namespace {

// Deletes a file that earned a verdict and says how that went, on the
// console and in the report (whose failure text has two trailing blanks).
void DeleteWithVerdict(RunContext& run, std::string_view fullName, std::string_view deletedText) {
  platform::Platform& console = run.platform;
  const bool deleted = DeleteFileForced(run, fullName, run.walkRootLength) == 0;
  const std::string name(fullName);
  console.Write(name + std::string(deleted ? deletedText : " : delete I/O error "));
  console.EndLine();
  WriteReportLine(run, NameLine(fullName, deleted ? deletedText : " : delete I/O error  "));
}

// A clean file: its OK line, or a carriage return so that the next name
// overwrites it; then a look at the keyboard.
void FinishCleanFile(RunContext& run, std::string_view fullName) {
  platform::Platform& console = run.platform;
  if (run.options.okMessages) {
    console.Write(" : Ok!");
    console.EndLine();
    WriteReportLine(run, NameLine(fullName, " : Ok!"));
  } else {
    console.Write("\r");
  }
  if (console.KeyWaiting()) run.lastKey = console.ReadKey();
  if (run.lastKey == platform::kKeyEsc) AskCancel(run);
}

}  // namespace

std::string HandleFile(RunContext& run, std::string_view fullName) {
  platform::Platform& console = run.platform;
  console.ClearToEndOfLine();
  console.Write(DisplayName(fullName, console));
  std::string verdict = run.scanner->ScanFile(run, fullName);
  if (IsIoErrorVerdict(verdict)) ++run.stats.ioErrors;

  console.SetTextColor(platform::kColorWhite);
  if (!IsQuietVerdict(verdict)) {
    const std::string shown = NameLine("", verdict);  // a blank and the verdict
    console.Write(shown);
    console.EndLine();
    WriteReportLine(run, NameLine(fullName, shown));
  }
  console.SetTextColor(platform::kColorLightGrey);

  const bool infected = IsInfectedVerdict(verdict);
  const bool suspicious = IsSuspiciousVerdict(verdict);
  if (infected) {
    ++run.stats.infectedFiles;
    if (run.options.deleteInfected) DeleteWithVerdict(run, fullName, " : infected file deleted ");
  }
  if (suspicious) {
    ++run.stats.suspiciousFiles;
    if (run.options.deleteSuspicious) DeleteWithVerdict(run, fullName, " : file deleted! ");
  }
  if (!infected && !suspicious) FinishCleanFile(run, fullName);
  return verdict;
}

}  // namespace zorv::app
