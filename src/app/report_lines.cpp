// Lines and date stamps of the report. Each line goes to the file as one
// write, so a run that is interrupted loses no line already written.
#include <string>

#include "app/run_services.h"
#include "app/two_digits.h"

namespace zorv::app {

void WriteReportLine(RunContext& run, std::string_view text) {
  if (!run.options.report || !run.report.file) return;
  // After a failed write the report stops growing: it then holds exactly the
  // lines before the failure, and FinishRun reports the failure.
  if (run.report.failedWrite != 0) return;
  std::string line(text);
  line += "\r\n";
  std::size_t written = 0;
  const platform::Status status = run.report.file->Write(line.data(), line.size(), &written);
  if (!status.ok()) {
    run.report.failedWrite = status.code;
  } else if (written != line.size()) {
    run.report.failedWrite = kShortWrite;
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

}  // namespace zorv::app
