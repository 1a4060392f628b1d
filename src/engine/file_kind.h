// The kind that classification gives a file. Signature records name the kind
// they apply to (as a raw byte, which may hold a value no file ever gets);
// the scan dispatch picks the heuristics by it.
#pragma once

#include <cstdint>

namespace zorv::engine {

enum class FileKind : std::uint8_t {
  Plain = 0,          // no MZ header that can hold a PE header offset
  DosExecutable = 1,  // MZ header without "PE" at the PE header offset
  PeExecutable = 2,   // MZ header with "PE" at the PE header offset
  BatchScript = 6,    // ".BAT", ".CMD"
  VbsScript = 7,      // ".VBS", ".V-S"
  IniScript = 9,      // ".INI", ".IN_", ".I-I"
  Data = 12,          // a data signature in the first bytes, or the file was not read
};

// Every kind that classification gives a file.
inline constexpr FileKind kFileKinds[] = {FileKind::Plain,       FileKind::DosExecutable,
                                          FileKind::PeExecutable, FileKind::BatchScript,
                                          FileKind::VbsScript,    FileKind::IniScript,
                                          FileKind::Data};

// The kind as a record's kind byte holds it.
constexpr std::uint8_t KindByte(FileKind kind) { return static_cast<std::uint8_t>(kind); }

}  // namespace zorv::engine
