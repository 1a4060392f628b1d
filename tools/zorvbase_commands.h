// The commands of the base builder `zorvbase`:
//
//   zorvbase build SOURCE OUTDIR [--date YEAR-MONTH-DAY]
//       writes OUTDIR/zorv.avb and OUTDIR/zorv.klb, the main base file and its
//       control file (OUTDIR is created when missing); --date replaces the
//       date line of the source.
//   zorvbase build SOURCE OUTDIR --name FILE [--date YEAR-MONTH-DAY]
//       writes only OUTDIR/FILE, a further base file that the control file
//       does not cover.
//   zorvbase dump BASE
//       prints the source of a base file; the header lines come from the
//       "zorv.klb" beside it when that file covers it, else from the base
//       file's own leading block.
//   zorvbase record FILE ...
//       prints the record line that matches FILE (see record_command.h).
//   zorvbase --help (or -h)
//       prints the usage on `out` and succeeds; any argument list that fits
//       no command prints it on `err` with kToolUsage.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace zorv::tools {

inline constexpr int kToolOk = 0;
inline constexpr int kToolFailed = 1;
inline constexpr int kToolUsage = 2;

// Runs one command; `args` excludes the program name. Output goes to `out`,
// messages to `err`. Returns the process exit code.
int RunZorvbase(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace zorv::tools
