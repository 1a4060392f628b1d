// Layout of a base file ("*.avb"): a leading block the decoder never reads,
// the decoded length, and the LZHUF stream up to the end of the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zorv::base {

inline constexpr std::string_view kBaseFilePattern = "*.avb";
inline constexpr std::size_t kLeadingBlockSize = 143;
// 32-bit little-endian, signed: the number of bytes the stream decodes to.
inline constexpr std::size_t kDecodedLengthOffset = kLeadingBlockSize;
inline constexpr std::size_t kDecodedLengthSize = 4;
inline constexpr std::size_t kStreamOffset = kDecodedLengthOffset + kDecodedLengthSize;

}  // namespace zorv::base
