/*
 * Reads the local time and pauses through Win32.
 */
#include "platform/win32/win32_clock.h"

#include <windows.h>

namespace zorv::platform {

LocalTime Win32LocalTime() {
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  return LocalTime{now.wYear,   now.wMonth,  now.wDay,         now.wHour,
                   now.wMinute, now.wSecond, now.wMilliseconds};
}

void Win32Sleep(int milliseconds) {
  // Negative values must not reach the cast: -1 would become INFINITE and never wake.
  if (milliseconds > 0) ::Sleep(static_cast<DWORD>(milliseconds));
}

}  // namespace zorv::platform
