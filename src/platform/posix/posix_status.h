// errno to Status, retries of interrupted calls, and the move-only owner of a
// file descriptor: the small pieces every POSIX service file uses.
#pragma once

#include <cerrno>
#include <utility>

#include <unistd.h>

#include "platform/platform.h"
#include "platform/status.h"

namespace zorv::platform {

// The error of the call that just failed. Read errno right after the call:
// anything in between may overwrite it. A failure that left errno at 0 still
// reports an error (EIO), so no failure ever reads as success.
inline Status ErrnoStatus() { return Status::Error(errno != 0 ? errno : EIO); }

// Runs a system call again while it fails with EINTR.
template <typename Call>
auto RetryOnInterrupt(Call call) {
  decltype(call()) result;
  do {
    result = call();
  } while (result == -1 && errno == EINTR);
  return result;
}

// Owns one file descriptor and closes it on destruction.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.fd_, -1));
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { Reset(); }

  [[nodiscard]] int get() const { return fd_; }
  [[nodiscard]] bool valid() const { return fd_ >= 0; }
  int Release() { return std::exchange(fd_, -1); }
  void Reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

}  // namespace zorv::platform
