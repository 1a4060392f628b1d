// The COM heuristic: a plain file whose tail holds the search mask "*.COM"
// or "*.com" within its last 2240 bytes is a suspected COM infector.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "engine/file_kind.h"
#include "engine/sample_buffers.h"
#include "engine/scan_result.h"

namespace zorv::engine {

// The 1-based position where `text` first begins in `block`, 0 when it does
// not occur. Bytes are compared exactly.
std::size_t FindText(std::string_view text, std::span<const std::uint8_t> block);

// The COM suspicion for a plain file whose tail sample holds "*.COM" or
// "*.com" (exactly so) first at a position past 8000; nothing otherwise.
Finding CheckComFile(FileKind kind, const Sample& tailSample);

}  // namespace zorv::engine
