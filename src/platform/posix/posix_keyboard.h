// The keyboard on the host's standard input.
//
// On a terminal the input is switched to key mode, non-canonical and
// no-echo, for the run (signals stay on, so Ctrl-C still interrupts;
// carriage return is no longer turned into a line feed, so Enter reads as
// 13), and put back on every way out and on a stop (see posix_process.h).
// While the process is in the background of its terminal the mode is left
// alone and nothing is read: no key is waiting, and ReadKey waits until the
// process comes to the foreground, where it takes key mode. Key sequences
// are decoded by KeyDecoder. Input that is not a terminal is read byte by
// byte as keys; once it ends, or when it is closed, no key is ever waiting
// and ReadKey returns Esc, so a run without input never hangs.
#pragma once

#include <cstdint>

#include "platform/key_decoder.h"

namespace zorv::platform {

class PosixKeyboard {
 public:
  explicit PosixKeyboard(int fd);

  bool KeyWaiting();
  std::uint8_t ReadKey();

 private:
  // Reads what can be read within `timeoutMs` (-1: wait) and decodes it;
  // false when nothing came.
  bool ReadInput(int timeoutMs);
  // Whether input may be read now: always, but for a terminal in whose
  // background the process is.
  bool Readable();
  // Waits the short time within which a key's sequence arrives whole.
  void FinishSequence();

  int fd_;
  bool terminal_ = false;
  bool ended_ = false;
  KeyDecoder decoder_;
};

}  // namespace zorv::platform
