// The one way a run ends after start-up.
#include <cstdlib>

#include "app/report_names.h"
#include "app/run_services.h"

namespace zorv::app {
namespace {

// Closes the report. A write that failed during the run, or a failed close,
// ends the run with a run-time I/O error, so a report that lacks lines never
// comes with a clean exit code.
void CloseReport(RunContext& run) {
  if (!run.options.report || !run.report.file) return;
  const platform::Status closed = run.report.file->Close();
  run.report.file.reset();
  if (run.report.failedWrite != 0) RuntimeError(run, run.report.failedWrite, "write", kReportFileName);
  if (!closed.ok()) RuntimeError(run, closed.code, "close", kReportFileName);
}

}  // namespace

void FinishRun(RunContext& run, int code) {
  PrintStatistics(run);
  CloseReport(run);
  run.virusBase.Release();
  if (code == kExitBaseCorrupted) {
    run.platform.Write("File ZORV.AVB is corrupted!");
    run.platform.EndLine();
    run.platform.Write("Update or restore you antivirus base!");
    run.platform.EndLine();
  }
  run.platform.Exit(code);
  std::abort();  // Exit never returns; the compiler cannot see that through a virtual call
}

}  // namespace zorv::app
