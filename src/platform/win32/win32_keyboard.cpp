#include "platform/win32/win32_keyboard.h"

#include <algorithm>
#include <iterator>

#include "platform/platform.h"

namespace zorv::platform {

namespace {

constexpr DWORD kEventBatch = 16;

// Keys whose key-downs give no key: the modifiers and the lock keys.
constexpr WORD kIgnoredKeys[] = {
    VK_SHIFT,  VK_CONTROL, VK_MENU,   VK_LWIN,     VK_RWIN,     VK_CAPITAL, VK_NUMLOCK,
    VK_SCROLL, VK_LSHIFT,  VK_RSHIFT, VK_LCONTROL, VK_RCONTROL, VK_LMENU,   VK_RMENU,
};

struct KeyCode {
  WORD scanCode;
  std::uint8_t code;
};

// Keys whose key code is not their scan code.
constexpr KeyCode kExtendedCodes[] = {{0x57, 133}, {0x58, 134}};  // F11, F12

// The keys one key-down event gives (its repeat count times).
void TranslateKeyDown(const KEY_EVENT_RECORD& key, std::deque<std::uint8_t>* keys) {
  if (std::find(std::begin(kIgnoredKeys), std::end(kIgnoredKeys), key.wVirtualKeyCode) !=
      std::end(kIgnoredKeys)) {
    return;
  }
  const WORD repeats = std::max<WORD>(key.wRepeatCount, 1);
  for (WORD i = 0; i < repeats; ++i) {
    const auto character = static_cast<std::uint8_t>(key.uChar.AsciiChar);
    if (key.wVirtualKeyCode == VK_ESCAPE) {
      keys->push_back(kKeyEsc);
    } else if (character != 0) {
      keys->push_back(character);
    } else {
      const auto* found =
          std::find_if(std::begin(kExtendedCodes), std::end(kExtendedCodes),
                       [&](const KeyCode& k) { return k.scanCode == key.wVirtualScanCode; });
      keys->push_back(0);
      keys->push_back(found != std::end(kExtendedCodes)
                          ? found->code
                          : static_cast<std::uint8_t>(key.wVirtualScanCode));
    }
  }
}

}  // namespace

Win32Keyboard::Win32Keyboard(HANDLE input) : input_(input) {
  DWORD mode = 0;
  console_ = ::GetConsoleMode(input_, &mode) != 0;
  pipe_ = !console_ && ::GetFileType(input_) == FILE_TYPE_PIPE;
}

bool Win32Keyboard::TakeConsoleEvents(DWORD timeoutMs) {
  const DWORD waited = ::WaitForSingleObject(input_, timeoutMs);
  if (waited == WAIT_TIMEOUT) return false;
  DWORD count = 0;
  if (waited != WAIT_OBJECT_0 || !::GetNumberOfConsoleInputEvents(input_, &count)) {
    ended_ = true;
    return false;
  }
  if (count == 0) return false;
  INPUT_RECORD records[kEventBatch];
  DWORD read = 0;
  if (!::ReadConsoleInputA(input_, records, std::min(count, kEventBatch), &read)) {
    ended_ = true;
    return false;
  }
  for (DWORD i = 0; i < read; ++i) {
    if (records[i].EventType == KEY_EVENT && records[i].Event.KeyEvent.bKeyDown) {
      TranslateKeyDown(records[i].Event.KeyEvent, &keys_);
    }
  }
  return read > 0;
}

void Win32Keyboard::TakeByte(bool wait) {
  if (!wait && pipe_) {
    DWORD available = 0;
    if (!::PeekNamedPipe(input_, nullptr, 0, nullptr, &available, nullptr)) {
      // A closed writing end: no key can come. Another failure is a pipe
      // that cannot be asked (wine's pipes from the host): it is read like
      // a file, which waits only while its writer is still to send.
      if (::GetLastError() == ERROR_BROKEN_PIPE) {
        ended_ = true;
        return;
      }
      pipe_ = false;
    } else if (available == 0) {
      return;
    }
  }
  // One byte at a time, so that input shared with another process loses
  // nothing to us.
  char byte = 0;
  DWORD read = 0;
  if (!::ReadFile(input_, &byte, 1, &read, nullptr) || read == 0) {
    ended_ = true;
    return;
  }
  keys_.push_back(static_cast<std::uint8_t>(byte));
}

bool Win32Keyboard::KeyWaiting() {
  if (!console_) {
    if (keys_.empty() && !ended_) TakeByte(false);
    return !keys_.empty();
  }
  // Events that give no key (key-ups, Shift, the mouse) are used up, so a
  // key behind them is found at once.
  while (keys_.empty() && !ended_ && TakeConsoleEvents(0)) {
  }
  return !keys_.empty();
}

std::uint8_t Win32Keyboard::ReadKey() {
  while (keys_.empty()) {
    if (ended_) return kKeyEsc;
    if (console_) {
      TakeConsoleEvents(INFINITE);
    } else {
      TakeByte(true);
    }
  }
  const std::uint8_t key = keys_.front();
  keys_.pop_front();
  return key;
}

}  // namespace zorv::platform
