// The report file "report.txt" in the current directory: opened at the start
// of a run with "R", appended to one line per write, closed at its end.
// Runs in one folder share it: it is made once, whole with its header, and
// every run appends its own lines to it, each line in one write.
#pragma once

#include <string>
#include <string_view>

#include "app/run_context.h"

namespace zorv::app {

// Opens "report.txt" for appending; when there is none, it is made with its
// header first (Files::EnsureFile), so no run ever sees it without the
// header, and when another run makes it meanwhile that one is opened. On
// failure shows the error message, waits for a key and ends the process with
// the system's error code of the failed open or create (never 0).
void OpenReport(RunContext& run);

// With the report on: writes the text and CR LF, as one write that reaches
// the file at once (File::AppendWhole), so the lines of runs that share the
// report interleave whole. The text is written whole, so a line about a
// long name keeps its verdict. A write that fails ends the run at once with
// its run-time I/O error; what it wrote is cut off, so the report still
// ends with a whole line. A line that the console shows too is written
// here before the console gets its text, so a run killed at any moment has
// never shown a line that its report lacks.
void WriteReportLine(RunContext& run, std::string_view text);

// The lines of something done that cannot be undone (a deletion): the
// report line `reportText`, then `consoleText` and a line end on the
// console. The console shows its line even when the report write fails, so
// that no deletion goes unseen; the run then ends with that write's
// run-time I/O error, before anything more is done.
void WriteDoneLine(RunContext& run, std::string_view reportText, std::string_view consoleText);

// With the report on: label, two blanks, DD/MM/YYYY, blank, hh:mm:ss, blank.
void WriteReportStamp(RunContext& run, std::string_view label);

// The report's form of a line about one name: a blank, the full name and the
// text that follows it.
std::string NameLine(std::string_view fullName, std::string_view text);

// Closes the report when it is open. A failed close ends the run with a
// run-time I/O error, so a report that lacks lines never comes with a clean
// exit code.
void CloseReport(RunContext& run);

}  // namespace zorv::app
