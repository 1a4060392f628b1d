// The outcome of a call to the operating system.
#pragma once

namespace zorv::platform {

// A `Status` carries the system's error number (errno on POSIX,
// GetLastError() on Win32); 0 is success. Callers print it as it is.
struct Status {
  int code = 0;  // the system's error number; 0 is success
  [[nodiscard]] bool ok() const { return code == 0; }
  static Status Ok() { return {}; }
  static Status Error(int c) { return Status{c}; }
};

// Hands `value` to a caller's optional out-parameter.
inline void SetStatus(Status* out, Status value) {
  if (out != nullptr) *out = value;
}

}  // namespace zorv::platform
