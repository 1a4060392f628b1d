// Classification of one file: its kind and its three samples, from one open.
#pragma once

#include <string_view>

#include "engine/file_kind.h"
#include "engine/sample_buffers.h"
#include "platform/platform.h"

namespace zorv::engine {

// Why classification left a file unread (FileKind::Data, all-zero samples), if it did.
enum class ReadState {
  kRead,        // the samples hold the file
  kOpenFailed,  // the open failed
  kNoScan,      // a no-scan extension while only executables are scanned
  kEmpty,       // the file is empty
  kReadFailed,  // the size query or the first read failed
};

struct Classification {
  FileKind kind = FileKind::Data;
  ReadState state = ReadState::kRead;
  int errorCode = 0;  // the system's error number for kOpenFailed and kReadFailed
};

// Opens `file` once for reading, as Platform::OpenInTree reaches a walked
// file, gives it a kind and refills `samples`. The executable header decides the kind
// and how the samples are filled; a script extension and then a data
// signature in the first bytes override the kind. `allFiles` false skips
// the no-scan extensions unread.
//
// No failure ends the scan: a seek or read that fails after the first read
// leaves the sample it was filling as it was before (the entry sample a copy
// of the start sample, the tail sample zeros), and an executable whose entry
// point cannot be located gets an entry sample equal to its start sample.
Classification ClassifyFile(platform::Platform& platform, SampleBuffers& samples,
                            platform::WalkedName file, bool allFiles);

// ClassifyFile's work on `file`, opened already as `name` (whose directory
// parts end at one of `separators`); the caller closes it.
Classification ClassifyOpenFile(platform::File& file, std::string_view name,
                                std::string_view separators, SampleBuffers& samples,
                                bool allFiles);
// What ClassifyFile gives a file whose open failed with `status`.
Classification OpenFailed(SampleBuffers& samples, platform::Status status);

}  // namespace zorv::engine
