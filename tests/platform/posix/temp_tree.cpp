/*
 * Adds links, FIFOs, sockets and files of a chosen mode to a test's temporary folder, each named
 * relative to it. Failed setup calls throw through Check, so a test stops there instead of running
 * on a half-built tree.
 */
#include "temp_tree.h"

#include <cerrno>
#include <stdexcept>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace zorv::platform::testing {

namespace {

void Check(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error(what + ": errno " + std::to_string(errno));
}

}  // namespace

void TempTree::File(std::string_view relative, std::string_view content, mode_t mode) const {
  // Content goes in first, since a mode such as 0444 would refuse the write to an ordinary user.
  Write(relative, content);
  SetMode(relative, mode);
}

void TempTree::Link(std::string_view relative, const std::string& target) const {
  Check(::symlink(target.c_str(), (*this / relative).c_str()) == 0, "symlink");
}

void TempTree::Fifo(std::string_view relative) const {
  Check(::mkfifo((*this / relative).c_str(), 0644) == 0, "mkfifo");
}

void TempTree::Socket(std::string_view relative) const {
  const std::string path = *this / relative;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Strictly less, so that the zeroed address keeps a terminating zero after the copied path.
  Check(path.size() < sizeof address.sun_path, "socket path too long");
  path.copy(address.sun_path, path.size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  Check(fd >= 0, "socket");
  // The result is kept so that the descriptor is closed before a failure throws; the bound name
  // stays in the folder after the close.
  const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  ::close(fd);
  Check(bound == 0, "bind");
}

mode_t TempTree::Mode(std::string_view relative) const {
  struct stat st {};
  Check(::lstat((*this / relative).c_str(), &st) == 0, "lstat");
  // Drops the file type bits: a regular file's 0100444 becomes 0444.
  return st.st_mode & 07777;
}

}  // namespace zorv::platform::testing
