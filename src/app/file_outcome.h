// The outcome of one file: its name on the progress line, the scan, the
// verdict line and report line, the counts, deletion on request, the OK
// line and, after a clean file, the cancel question.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/run_context.h"
#include "platform/platform.h"

namespace zorv::app {

// Opens the walked file `file` and handles it: returns its verdict text,
// or nothing when the open found that the listing's file is gone (the walk
// leaves it out). Every line and report line shows the name as
// Console::ShownName gives it; the progress line shows its DisplayName,
// cut by FitToConsoleWidth, and when the name was cut a verdict or OK line
// starts again from the line's start with the whole DisplayName. Counts
// infections, suspicions and files that could not be examined; the walk
// counts the file itself. The scan's finding is shown as its verdict text
// (engine::VerdictText) and treated as the tests of that text say
// (engine::TraitsOf). Deletion on request removes the object the scan
// read, or nothing (see DeleteFileForced). After a clean file a waiting
// Esc brings up the cancel question; "Y" or "y" ends the run with code 3
// after the aborted stamp, any other answer clears it, and a key already
// waiting then stays in run.lastKey.
std::optional<std::string> HandleFile(RunContext& run, platform::WalkedEntry& file);
// HandleFile with the file's outcome from `scan`, asked once its name is
// on the progress line: the scan made then, or one made ahead.
std::string HandleScannedFile(RunContext& run, const platform::WalkedEntry& file,
                              const std::function<engine::ScanOutcome()>& scan);

// The file name as the progress line shows it. A name shorter than 55 bytes
// is shown whole. A longer one shows its directory part elided ("C:\...\" on
// a platform with drive letters in its names; "/.../" for an absolute and
// ".../" for a relative name otherwise), then the name and the extension;
// when those two exceed 55 bytes, the name is cut to 40 bytes followed by
// "[...]".
std::string DisplayName(std::string_view fullName, const platform::Tree& tree);
// The same, written into `*shown` (its room reused).
void DisplayName(std::string_view fullName, const platform::Tree& tree, std::string* shown);

// The progress name as a console of `width` columns shows it (0: no
// terminal, shown whole): cut to `width` - 1 columns when it takes more
// (common::ColumnCount, so a wide character counts two), so that the cursor
// never reaches the last column and no terminal wraps the line. A part of
// `progressName`.
std::string_view FitToConsoleWidth(std::string_view progressName, std::size_t width);

// Clears the file's read-only, hidden and system attributes and deletes it
// (Tree::RemoveScannedFile), only while its entry still names the
// object its scan read (`scanned`; nullptr when the scan read none, and the
// deletion fails). Returns 0 on success, otherwise the system's error code.
int DeleteFileForced(RunContext& run, const platform::WalkedEntry& file,
                     const platform::ScannedObject* scanned);

}  // namespace zorv::app
