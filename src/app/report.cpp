// An existing report is appended to, never truncated or created anew, so a
// read-only report stays exactly as it was. Each line goes to the file as
// one write, so a run that is interrupted loses no line already written.
#include "app/report.h"

#include <cstdlib>

#include "app/run_end.h"
#include "app/version.h"
#include "common/io_error_codes.h"

namespace zorv::app {
namespace {

// Relative: the report lies in the current directory.
constexpr std::string_view kReportFileName = "report.txt";
constexpr std::string_view kReportHeader = "\"Zorv! Console\" ver: " ZORV_VERSION " ";

// "File not found" carries the same number on POSIX (ENOENT) and Win32
// (ERROR_FILE_NOT_FOUND): only then is a new report created.
constexpr int kFileNotFound = 2;

// The message that ends a run whose report cannot be written. The exit code
// is the system's error code of the failure, so the failure never passes for
// a successful run.
[[noreturn]] void FailReport(RunContext& run, int code) {
  platform::Platform& console = run.platform;
  console.Write("\a");
  console.Write("Error creating report file!  ");
  console.EndLine();
  console.Write("Press any key ...");
  run.lastKey = console.ReadKey();
  console.EndLine();
  console.Exit(code);
  std::abort();  // Exit never returns; the compiler cannot see that through a virtual call
}

// Creates the report (only when no entry of its name exists) and writes the
// header and an empty line; returns the error code of the step that failed.
int CreateReport(RunContext& run) {
  platform::Status status;
  auto file = run.platform.CreateNew(kReportFileName, &status);
  if (!file) return status.code;
  const std::string opening = std::string(kReportHeader) + "\r\n\r\n";
  std::size_t written = 0;
  status = file->Write(opening.data(), opening.size(), &written);
  if (!status.ok() || written != opening.size()) return status.ok() ? common::kShortWrite : status.code;
  run.report.file = std::move(file);
  return 0;
}

}  // namespace

void OpenReport(RunContext& run) {
  platform::Status appendStatus;
  run.report.file = run.platform.OpenAppend(kReportFileName, &appendStatus);
  if (run.report.file) return;
  const int created = CreateReport(run);
  if (created == 0) return;
  FailReport(run, appendStatus.code == kFileNotFound ? created : appendStatus.code);
}

void WriteReportLine(RunContext& run, std::string_view text) {
  if (!run.options.report || !run.report.file) return;
  // After a failed write the report stops growing: it then holds exactly the
  // lines before the failure, and CloseReport reports the failure.
  if (run.report.failedWrite != 0) return;
  std::string line(text);
  line += "\r\n";
  std::size_t written = 0;
  const platform::Status status = run.report.file->Write(line.data(), line.size(), &written);
  if (!status.ok()) {
    run.report.failedWrite = status.code;
  } else if (written != line.size()) {
    run.report.failedWrite = common::kShortWrite;
  }
}

void WriteReportStamp(RunContext& run, std::string_view label) {
  const platform::LocalTime now = run.platform.Now();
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
  if (run.report.failedWrite != 0) RuntimeError(run, run.report.failedWrite, "write", kReportFileName);
  if (!closed.ok()) RuntimeError(run, closed.code, "close", kReportFileName);
}

}  // namespace zorv::app
