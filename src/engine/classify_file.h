// Classification of one open file: its kind and its three samples.
#pragma once

#include <string_view>

#include "engine/file_kind.h"
#include "engine/sample_buffers.h"
#include "platform/platform.h"

namespace zorv::engine {

// Why classification left a file unread (FileKind::Data, all-zero samples), if it did.
enum class ReadState {
  kRead,        // the samples hold the file
  kNoScan,      // a no-scan extension while only executables are scanned
  kEmpty,       // the file is empty
  kReadFailed,  // the size query or the first read failed
};

struct Classification {
  FileKind kind = FileKind::Data;
  ReadState state = ReadState::kRead;
  int errorCode = 0;  // the system's error number for kReadFailed
};

// Gives the open `file`, found under `name` (whose directory parts end at
// one of `separators`; its extension alone counts), a kind and refills
// `samples`. The executable header decides the kind and how the samples
// are filled; a script extension and then a data signature in the first
// bytes override the kind. `allFiles` false skips the no-scan extensions
// unread. The caller opened the file and closes it.
//
// No failure ends the scan: a seek or read that fails after the first read
// leaves the sample it was filling as it was before (the entry sample a copy
// of the start sample, the tail sample zeros), and an executable whose entry
// point cannot be located gets an entry sample equal to its start sample.
Classification ClassifyOpenFile(platform::File& file, std::string_view name,
                                std::string_view separators, SampleBuffers& samples,
                                bool allFiles);

}  // namespace zorv::engine
