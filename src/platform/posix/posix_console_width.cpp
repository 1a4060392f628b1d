/*
 * Asks the terminal driver for its window size, keeping nothing between calls.
 */
#include "platform/posix/posix_console_width.h"

#include <sys/ioctl.h>

namespace zorv::platform {

std::size_t TerminalColumns(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

}  // namespace zorv::platform
