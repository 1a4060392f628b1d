/*
 * Hands the digest bytes to the shared hexadecimal helper in order.
 */
#include "base/digest_text.h"

#include "common/hex.h"

namespace zorv::base {

std::string DigestText(const Sha1Digest& digest) { return common::HexText(digest.data(), digest.size()); }

}  // namespace zorv::base
