// The host's local time and pause.
#pragma once

#include "platform/platform.h"

namespace zorv::platform {

LocalTime Win32LocalTime();
void Win32Sleep(int milliseconds);

}  // namespace zorv::platform
