// Signature matching of one record against a file's samples.
#pragma once

#include <cstdint>
#include <string>

#include "base/virus_record.h"
#include "engine/sample_buffers.h"

namespace zorv::engine {

// The sample that a record's selector byte names, or nullptr for a byte that
// names none.
const Sample* SelectedSample(const SampleBuffers& samples, std::uint8_t selector);

// ": infected NAME" (or ": suspicion NAME" for verdict 11) when `record`
// matches the samples, otherwise an empty text. A record whose regions reach
// past the end of a sample never matches.
std::string MatchRecord(const base::VirusRecord& record, const SampleBuffers& samples);

}  // namespace zorv::engine
