// The keyboard on the process's standard input.
//
// Whether standard input is a console is asked of its handle
// (GetConsoleMode), apart from standard output, so a run whose output goes
// to a file still reads keys from the console. On a console every wait
// starts on the input handle itself (WaitForSingleObject, with a zero
// time-out for the test whether a key is waiting), then the events are
// read with ReadConsoleInputA: key-downs only, without those of Shift,
// Ctrl, Alt, the Windows keys and the lock keys. Esc reads as 27 whatever
// character its event carries; another key without a character reads as 0
// and then its key code (72 for up, 59 for F1, 133 for F11: the codes the
// keys have on every backend). Input that is not a console is read byte by
// byte as keys; once it ends, or when it cannot be read, no key is ever
// waiting and ReadKey returns Esc, so a run without input never hangs.
#pragma once

#include <cstdint>
#include <deque>

#include <windows.h>

namespace zorv::platform {

class Win32Keyboard {
 public:
  explicit Win32Keyboard(HANDLE input);

  bool KeyWaiting();
  std::uint8_t ReadKey();

 private:
  // Reads the console events that arrive within `timeoutMs` (INFINITE:
  // waits) and queues their keys; false when no event came. Sets `ended_`
  // when no more can come.
  bool TakeConsoleEvents(DWORD timeoutMs);
  // Reads one byte of input that is not a console as a key; without `wait`
  // only when one is there (a pipe says so; a file, and a pipe that cannot
  // be asked, always have one until their end).
  void TakeByte(bool wait);

  HANDLE input_;
  bool console_ = false;
  bool pipe_ = false;
  bool ended_ = false;
  std::deque<std::uint8_t> keys_;
};

}  // namespace zorv::platform
