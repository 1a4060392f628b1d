// Services of a run that every subsystem uses: the report file, the run
// clock and statistics, the end of a run, run-time I/O errors and the forced
// deletion of a file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/run_context.h"
#include "common/io_error_codes.h"

namespace zorv::app {

inline constexpr int kExitNormal = 0;
inline constexpr int kExitCancelled = 3;
inline constexpr int kExitNoArguments = 4;
inline constexpr int kExitBaseCorrupted = 25;
// Run-time error numbers for a read or write that moved fewer bytes than
// required.
using common::kShortRead;
using common::kShortWrite;

// Empty base, zero counters and recordCount, default options.
void InitRun(RunContext& run);

// Opens "report.txt" for appending, or creates it with its header. On
// failure shows the error message, waits for a key and ends the process with
// the system's error code of the failed open or create (never 0).
void OpenReport(RunContext& run);

// With the report on: writes the text and CR LF, as one write that reaches
// the file at once. The text is written whole, so a line about a long name
// keeps its verdict. The first failed write is remembered in
// run.report.failedWrite and ends the growth of the report.
void WriteReportLine(RunContext& run, std::string_view text);

// With the report on: label, two blanks, DD/MM/YYYY, blank, hh:mm:ss, blank.
void WriteReportStamp(RunContext& run, std::string_view label);

// Writes four blanks to the console and takes the start mark of the run clock.
void TakeStartMark(RunContext& run);

// Milliseconds from day 1 of year 1 to the given local time.
std::int64_t MillisecondsOf(const platform::LocalTime& t);

// The time since the start mark as "hh:nn:ss" (hours modulo 24).
std::string ElapsedText(RunContext& run);

// The statistics block on the console.
void PrintStatistics(RunContext& run);

// Statistics, report closed, base released, the two corrupted-base lines for
// code 25, and the process exit. A report write or close that failed ends the
// run with a run-time I/O error after the statistics instead.
[[noreturn]] void FinishRun(RunContext& run, int code);

// "Runtime error N at OPERATION NAME" on the error stream, exit code N.
[[noreturn]] void RuntimeError(RunContext& run, int code, std::string_view operation,
                               std::string_view name);

// Clears the file's read-only, hidden and system attributes and deletes it.
// Returns 0 on success, otherwise the system's error code. `trustedPrefix` is
// the length of the part of the name that the user named (see
// Platform::RemoveFile).
int DeleteFileForced(RunContext& run, std::string_view name, std::size_t trustedPrefix);

}  // namespace zorv::app
