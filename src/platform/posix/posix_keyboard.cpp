#include "platform/posix/posix_keyboard.h"

#include <cerrno>

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/posix/posix_clock.h"
#include "platform/posix/posix_process.h"
#include "platform/posix/posix_status.h"

namespace zorv::platform {

namespace {

// The bytes of one key's sequence arrive together; a pause this long after
// an Esc means the Esc key itself.
constexpr int kSequenceWaitMs = 50;
constexpr std::size_t kReadChunk = 64;
// How often a key wanted in the background looks for the foreground.
constexpr int kForegroundWaitMs = 100;

}  // namespace

PosixKeyboard::PosixKeyboard(int fd)
    : fd_(fd), terminal_(::isatty(fd) == 1), decoder_(KeyDecoder::Plain()) {
  termios mode{};
  if (!terminal_ || ::tcgetattr(fd_, &mode) != 0) {
    terminal_ = false;
    return;
  }
  decoder_ = KeyDecoder::Terminal();
  UseKeyModeOn(fd_);
}

bool PosixKeyboard::ReadInput(int timeoutMs) {
  if (ended_) return false;
  pollfd p{fd_, POLLIN, 0};
  // An interrupted wait (a stop and continue) ends, so that the caller looks
  // at the foreground again.
  const int ready = ::poll(&p, 1, timeoutMs);
  if (ready == 0 || (ready < 0 && errno == EINTR)) return false;
  // With an error on the descriptor the read below fails and ends the input.
  char buffer[kReadChunk];
  // A terminal hands over what was typed; other input one byte at a time, so
  // that a pipe or file shared with another process loses nothing to us.
  const std::size_t want = terminal_ ? sizeof buffer : 1;
  const ssize_t n = RetryOnInterrupt([&] { return ::read(fd_, buffer, want); });
  if (n <= 0) {
    if (n < 0 && errno == EAGAIN) return false;
    ended_ = true;
    decoder_.Flush();
    return false;
  }
  decoder_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
  return true;
}

void PosixKeyboard::FinishSequence() {
  while (decoder_.Unfinished()) {
    if (!ReadInput(kSequenceWaitMs)) decoder_.Flush();
  }
}

bool PosixKeyboard::Readable() { return !terminal_ || KeyModeInForeground(); }

bool PosixKeyboard::KeyWaiting() {
  if (!decoder_.HasKey() && Readable() && ReadInput(0)) FinishSequence();
  return decoder_.HasKey();
}

std::uint8_t PosixKeyboard::ReadKey() {
  while (!decoder_.HasKey()) {
    if (ended_) return kKeyEsc;
    if (!Readable()) {
      PosixSleep(kForegroundWaitMs);
    } else if (ReadInput(-1)) {
      FinishSequence();
    }
  }
  return decoder_.PopKey();
}

}  // namespace zorv::platform
