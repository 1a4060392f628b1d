// A SHA-1 digest written as 40 upper-case hexadecimal characters, the form
// the control file stores.
#pragma once

#include <string>

#include "base/sha1.h"

namespace zorv::base {

// The hexadecimal text of every digest byte in order.
std::string DigestText(const Sha1Digest& digest);

}  // namespace zorv::base
