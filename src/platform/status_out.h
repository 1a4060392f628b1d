// Handing a status to a caller's optional out-parameter.
#pragma once

#include "platform/platform.h"

namespace zorv::platform {

inline void SetStatus(Status* out, Status value) {
  if (out != nullptr) *out = value;
}

}  // namespace zorv::platform
