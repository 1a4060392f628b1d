// The opening lines of every run: the platform line, the banner box and the
// Esc hint.
#pragma once

#include "platform/platform.h"

namespace zorv::app {

void PrintBanner(platform::Platform& console);

}  // namespace zorv::app
