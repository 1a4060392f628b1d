// The report file "report.txt" in the current directory: opened at the start
// of a run with "R", appended to one line per write, closed at its end.
#pragma once

#include <string>
#include <string_view>

#include "app/run_context.h"

namespace zorv::app {

// Opens "report.txt" for appending, or creates it with its header. On
// failure shows the error message, waits for a key and ends the process with
// the system's error code of the failed open or create (never 0).
void OpenReport(RunContext& run);

// With the report on: writes the text and CR LF, as one write that reaches
// the file at once. The text is written whole, so a line about a long name
// keeps its verdict. The first failed write is remembered in
// run.report.failedWrite and ends the growth of the report. A line that the
// console shows too is written here before the console gets its text, so a
// run killed at any moment has never shown a line that its report lacks.
void WriteReportLine(RunContext& run, std::string_view text);

// With the report on: label, two blanks, DD/MM/YYYY, blank, hh:mm:ss, blank.
void WriteReportStamp(RunContext& run, std::string_view label);

// The report's form of a line about one name: a blank, the full name and the
// text that follows it.
std::string NameLine(std::string_view fullName, std::string_view text);

// Closes the report when it is open. A write that failed during the run, or
// a failed close, ends the run with a run-time I/O error, so a report that
// lacks lines never comes with a clean exit code.
void CloseReport(RunContext& run);

}  // namespace zorv::app
