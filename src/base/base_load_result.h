// What loading the base gives back: the records with their count and the
// update texts, or how it failed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/virus_base.h"

namespace zorv::base {

// Why loading stopped. Nothing more is loaded, printed or written after it;
// the temporary file is gone. The front end ends the run with it at once.
struct BaseLoadFailure {
  enum class Kind {
    kCorrupted,  // the base or its control file is damaged: the run ends with code 25
    kIoError,    // a file operation failed: the run ends with a run-time I/O error
  };
  Kind kind = Kind::kCorrupted;
  // For kIoError: the error number (the system's, or common::kShortRead or
  // kShortWrite), which is also the exit code, the operation ("open",
  // "read", ...) and the name of the file.
  int code = 0;
  std::string operation;
  std::string name;

  static BaseLoadFailure Corrupted() { return {}; }
  static BaseLoadFailure IoError(int code, std::string_view operation, std::string_view name) {
    return {Kind::kIoError, code, std::string(operation), std::string(name)};
  }

  bool operator==(const BaseLoadFailure&) const = default;
};

struct BaseLoadResult {
  // The decoded content of every base file, in load order.
  VirusBase records;
  // Whole records of all base files together; -1 when no base file was found.
  std::int32_t recordCount = 0;
  // From the control file, for the line after the count.
  std::string updateText;
  std::string updateTag;
  // Set when loading stopped; the fields above then hold what was loaded up
  // to that point and mean nothing to the run.
  std::optional<BaseLoadFailure> failure;
};

}  // namespace zorv::base
