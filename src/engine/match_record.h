// Signature matching of one record against a file's samples.
#pragma once

#include <cstdint>
#include <string>

#include "base/virus_record.h"
#include "engine/sample_buffers.h"
#include "engine/scan_result.h"

namespace zorv::engine {

// The sample that a record's selector byte names, or nullptr for a byte that
// names none.
const Sample* SelectedSample(const SampleBuffers& samples, std::uint8_t selector);

// False when `record` can match no samples whatever they hold: a selector
// that names no sample, a zero check1 or length2, a region 1 that is empty
// or reaches past the sample, a byte 63 other than 0x00, a compared lead
// byte past the end of region 1 other than 0x00, a check1 that no last byte
// gives, or a region 2 that can never yield check2 (one past the sample, or
// a check2 other than 1 when region 2 is not read).
bool CanMatchSomeSamples(const base::VirusRecord& record);

// An infection by the record's name (a suspicion for verdict 11) when
// `record` matches the samples, otherwise nothing found. A record whose
// regions reach past the end of a sample never matches.
ScanResult MatchRecord(const base::VirusRecord& record, const SampleBuffers& samples);

}  // namespace zorv::engine
