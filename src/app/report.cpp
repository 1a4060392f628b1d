// An existing report is appended to, never truncated or created anew, so a
// read-only report stays exactly as it was. Each line goes to the file as
// one write, so a run that is interrupted loses no line already written,
// and runs that share the report never write over each other's lines.
#include "app/report.h"

#include <cstdlib>

#include "app/run_end.h"
#include "app/version.h"

namespace zorv::app {
namespace {

// Relative: the report lies in the current directory.
constexpr std::string_view kReportFileName = "report.txt";
constexpr std::string_view kReportHeader = "\"Zorv! Console\" ver: " ZORV_VERSION " ";

// "File not found" carries the same number on POSIX (ENOENT) and Win32
// (ERROR_FILE_NOT_FOUND): only then is a new report created.
constexpr int kFileNotFound = 2;
// Another program may remove the report between its making and its open;
// it is made again this many times before the run gives up.
constexpr int kOpenAttempts = 3;

// The message that ends a run whose report cannot be written. The exit code
// is the system's error code of the failure, so the failure never passes for
// a successful run.
[[noreturn]] void FailReport(RunContext& run, int code) {
  platform::Console& console = run.platform.console();
  console.Write("\a");
  console.Write("Error creating report file!  ");
  console.EndLine();
  console.Write("Press any key ...");
  run.lastKey = console.ReadKey();
  console.EndLine();
  run.platform.process().Exit(code);
  std::abort();  // Exit never returns; the compiler cannot see that through a virtual call
}

// Writes the line with CR LF when the report is on; returns the error code
// of a failed write (whose part is cut off again), or 0.
int AppendReportLine(RunContext& run, std::string_view text) {
  if (!run.options.report || !run.report.file) return 0;
  std::string line(text);
  line += "\r\n";
  return run.report.file->AppendWhole(line.data(), line.size()).code;
}

[[noreturn]] void EndOnFailedWrite(RunContext& run, int code) {
  RuntimeError(run, code, "write", kReportFileName);
}

}  // namespace

void OpenReport(RunContext& run) {
  const std::string opening = std::string(kReportHeader) + "\r\n\r\n";
  platform::Status status;
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    run.report.file = run.platform.files().OpenAppend(kReportFileName, &status);
    if (run.report.file) return;
    if (status.code != kFileNotFound) break;
    if (status = run.platform.files().EnsureFile(kReportFileName, opening); !status.ok()) break;
  }
  FailReport(run, status.code);
}

void WriteReportLine(RunContext& run, std::string_view text) {
  if (const int failed = AppendReportLine(run, text); failed != 0) EndOnFailedWrite(run, failed);
}

void WriteDoneLine(RunContext& run, std::string_view reportText, std::string_view consoleText) {
  const int failed = AppendReportLine(run, reportText);
  run.platform.console().Write(consoleText);
  run.platform.console().EndLine();
  if (failed != 0) EndOnFailedWrite(run, failed);
}

void WriteReportStamp(RunContext& run, std::string_view label) {
  const platform::LocalTime now = run.platform.process().Now();
  std::string line(label);
  line += "  ";
  line += TwoDigits(now.day) + "/" + TwoDigits(now.month) + "/" + std::to_string(now.year);
  line += " ";
  line += TwoDigits(now.hour) + ":" + TwoDigits(now.minute) + ":" + TwoDigits(now.second);
  line += " ";
  WriteReportLine(run, line);
}

std::string NameLine(std::string_view fullName, std::string_view text) {
  std::string line(1, ' ');
  line += fullName;
  line += text;
  return line;
}

void CloseReport(RunContext& run) {
  if (!run.options.report || !run.report.file) return;
  const platform::Status closed = run.report.file->Close();
  run.report.file.reset();
  if (!closed.ok()) RuntimeError(run, closed.code, "close", kReportFileName);
}

}  // namespace zorv::app
