// Opening the report: append to an existing one, or start a new one with its
// header. An existing report is never truncated or created anew, so a
// read-only report stays exactly as it was.
#include <cstdlib>

#include "app/report_names.h"
#include "app/run_services.h"

namespace zorv::app {
namespace {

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
  if (!status.ok() || written != opening.size()) return status.ok() ? kShortWrite : status.code;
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

}  // namespace zorv::app
