// The acceptance cases on the Win32 build: ZORVCL.EXE under wine, with
// expectations derived from the Linux ones by a fixed mapping.
//
// The Win32 build's CTest names the program through the environment:
// ZORV_WIN32_ZORVCL (its host path), ZORV_WINE_DRIVE (the letter of the wine
// drive that holds the build, the samples' copies and the base) and
// ZORV_WINE_DRIVE_ROOT (that drive's host folder); wine reads WINEPREFIX and
// WINEDEBUG from there too.
//
// The mapping, and nothing else, is what may differ from a Linux run:
// - names: the drive prefix, upper-cased as the walk upper-cases the target
//   (both in the "<SAMPLES>" of the normalised text), and "\" after it; the
//   entries keep the file system's spelling; a long name's folder elided
//   as "D:\...\" where Linux writes "/.../" (both become the placeholder);
// - the "Drive Type" line that a target with a drive letter gets, on the
//   console after the self-check and in the report after "Started at:"
//   (wine's drives report NTFS);
// - the code page 437 byte 0xFE of the base line instead of its UTF-8 form;
// - CR LF line ends on the console (checked, then taken as LF).
#pragma once

#include <optional>
#include <string>

namespace zorv::acceptance {

struct Win32Setting {
  std::string program;    // ZORVCL.EXE, a host path
  char drive = 'D';       // the wine drive of `driveRoot`
  std::string driveRoot;  // a host folder
};

// The setting the environment gives; none outside the Win32 build's tests.
std::optional<Win32Setting> Win32SettingFromEnvironment();

// A host path below the drive's root as the Win32 program names it.
std::string WinePath(const Win32Setting& setting, const std::string& hostPath);

// The console output of the Win32 program with every CR LF turned into LF;
// a line feed without its carriage return is marked "<LF without CR>".
std::string WithLfLineEnds(const std::string& out);

// The expected text of a Linux run as the Win32 run must give it.
std::string Win32Expectation(const std::string& linuxExpected);

}  // namespace zorv::acceptance
