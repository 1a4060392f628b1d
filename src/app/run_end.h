// The end of a run: its exit codes, the run clock, the statistics block,
// FinishRun (the one way a run ends after start-up) and run-time I/O errors.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/run_context.h"

namespace zorv::app {

inline constexpr int kExitNormal = 0;
inline constexpr int kExitCancelled = 3;
inline constexpr int kExitNoArguments = 4;
inline constexpr int kExitBaseCorrupted = 25;

// Writes four blanks to the console and takes the start mark of the run clock.
void TakeStartMark(RunContext& run);

// Milliseconds from day 1 of year 1 to the given local time.
std::int64_t MillisecondsOf(const platform::LocalTime& t);

// The time since the start mark as "hh:nn:ss" (hours modulo 24).
std::string ElapsedText(RunContext& run);

// Decimal text of a clock or date field with a leading "0" when it has one
// digit.
std::string TwoDigits(int value);

// The statistics block on the console.
void PrintStatistics(RunContext& run);

// The scans ahead stopped, statistics, report closed, base released, the two
// corrupted-base lines for code 25, and the process exit. A report close
// that fails ends the run with a run-time I/O error after the statistics
// instead.
[[noreturn]] void FinishRun(RunContext& run, int code);

// The scans ahead stopped, then "Runtime error N at OPERATION NAME" on the
// error stream (NAME as Console::ShownName gives it), exit code N. An
// I/O failure the run does not handle itself ends it at once this way,
// without the statistics.
[[noreturn]] void RuntimeError(RunContext& run, int code, std::string_view operation,
                               std::string_view name);

}  // namespace zorv::app
