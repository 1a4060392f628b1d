// The host's local time and pause.
#pragma once

#include "platform/platform.h"

namespace zorv::platform {

LocalTime PosixLocalTime();
void PosixSleep(int milliseconds);

}  // namespace zorv::platform
