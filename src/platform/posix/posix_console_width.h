// The width of the terminal the console writes to.
#pragma once

#include <cstddef>

namespace zorv::platform {

// The columns of the terminal on descriptor `fd`, asked anew on each call
// so that a resized window counts; 0 when `fd` is no terminal or the
// terminal gives no width.
std::size_t TerminalColumns(int fd);

}  // namespace zorv::platform
