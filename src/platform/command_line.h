// Splitting a command line that arrives as one text (the Win32 console's
// GetCommandLineA) into arguments.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zorv::platform {

// Blanks and control characters (bytes up to 0x20) separate arguments; a
// part in double quotes may hold them, and the quotes are dropped, so a
// pair with nothing between them gives no argument of its own. Every
// argument is kept whole, however long.
std::vector<std::string> SplitCommandLine(std::string_view line);

}  // namespace zorv::platform
