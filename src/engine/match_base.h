// Signature matching of a file against the whole base: the records of the
// file's kind, in base order, first match wins.
#pragma once

#include <cstdint>

#include "base/virus_base.h"
#include "engine/base_index.h"
#include "engine/file_kind.h"
#include "engine/sample_buffers.h"
#include "engine/scan_result.h"

namespace zorv::engine {

// The finding of the first record of `kind` that matches the samples, or
// nothing found. The records tried are those a pass reading the base from its
// start would reach: the first `recordCount` whole records, or every whole
// record when `recordCount` is 0 or -1 (such a pass reads until a read
// fails). `index` is the index of `base` as it is. The base is only read,
// whatever its read position and error state, so that several threads may
// match against one base at once.
ScanResult MatchBase(const base::VirusBase& base, const BaseIndex& index,
                      std::int32_t recordCount, FileKind kind, const SampleBuffers& samples);

}  // namespace zorv::engine
