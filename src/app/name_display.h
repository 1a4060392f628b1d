// The file name as the progress line shows it.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace zorv::app {

// A name shorter than 55 bytes is shown whole. A longer one shows its
// directory part elided ("C:\...\" on a platform with drive letters in its
// names; "/.../" for an absolute and ".../" for a relative name otherwise),
// then the name and the extension; when those two exceed 55 bytes, the name
// is cut to 40 bytes followed by "[...]".
std::string DisplayName(std::string_view fullName, const platform::Platform& platform);

}  // namespace zorv::app
