// The SHA-1 compression function over whole 64-byte blocks: a portable form
// and, on x86 processors that have them, the SHA instructions. Sha1 picks
// one once; both are here so that each can be tested on its own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zorv::base::sha1 {

using State = std::array<std::uint32_t, 5>;
inline constexpr State kInitialState = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u,
                                        0xC3D2E1F0u};

// Runs `count` blocks of 64 bytes from `blocks` through the state.
void CompressPortable(State& state, const std::uint8_t* blocks, std::size_t count);

// Whether this processor has the SHA instructions (always false off x86).
bool HasShaInstructions();
// As CompressPortable, with the SHA instructions; only where they exist.
void CompressWithShaInstructions(State& state, const std::uint8_t* blocks, std::size_t count);

}  // namespace zorv::base::sha1
