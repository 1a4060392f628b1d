// Data formats recognised by their first bytes: such files get FileKind::Data
// whatever their header or extension says.
#pragma once

#include "engine/sample_buffers.h"

namespace zorv::engine {

// True when the start of `startSample` (zero-padded past the end of a short
// file) carries one of the data signatures.
bool HasDataSignature(const Sample& startSample);

}  // namespace zorv::engine
