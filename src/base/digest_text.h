// A SHA-1 digest written as 40 upper-case hexadecimal characters, the form
// the control file stores.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "base/sha1.h"

namespace zorv::base {

// Two characters, high four bits first, "0"-"9" and "A"-"F".
std::array<char, 2> HexByte(std::uint8_t byte);

// HexByte of every digest byte in order.
std::string DigestText(const Sha1Digest& digest);

}  // namespace zorv::base
