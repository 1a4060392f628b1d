// GetLastError() to Status and the move-only owners of handles: the small
// pieces every Win32 service file uses.
#pragma once

#include <utility>

#include <windows.h>

#include "platform/platform.h"
#include "platform/status.h"

namespace zorv::platform {

// The error of the call that just failed. Read it right after the call. A
// failure that left no error number still reports one
// (ERROR_GEN_FAILURE), so no failure ever reads as success.
inline Status LastErrorStatus() {
  const DWORD error = ::GetLastError();
  return Status::Error(error != 0 ? static_cast<int>(error) : ERROR_GEN_FAILURE);
}

// Owns one handle and closes it on destruction with `kClose` (CloseHandle
// for files and objects, FindClose for a directory search).
template <BOOL (*kClose)(HANDLE)>
class UniqueWin32Handle {
 public:
  UniqueWin32Handle() = default;
  explicit UniqueWin32Handle(HANDLE handle) : handle_(handle) {}
  UniqueWin32Handle(UniqueWin32Handle&& other) noexcept
      : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
  UniqueWin32Handle& operator=(UniqueWin32Handle&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.handle_, INVALID_HANDLE_VALUE));
    return *this;
  }
  UniqueWin32Handle(const UniqueWin32Handle&) = delete;
  UniqueWin32Handle& operator=(const UniqueWin32Handle&) = delete;
  ~UniqueWin32Handle() { Reset(); }

  [[nodiscard]] HANDLE get() const { return handle_; }
  // Both INVALID_HANDLE_VALUE (files, searches) and NULL (mutexes) fail.
  [[nodiscard]] bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  HANDLE Release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }
  void Reset(HANDLE handle = INVALID_HANDLE_VALUE) {
    if (valid()) kClose(handle_);
    handle_ = handle;
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

inline BOOL CloseWin32Handle(HANDLE handle) { return ::CloseHandle(handle); }
inline BOOL CloseWin32Search(HANDLE handle) { return ::FindClose(handle); }

using UniqueHandle = UniqueWin32Handle<CloseWin32Handle>;
using UniqueSearchHandle = UniqueWin32Handle<CloseWin32Search>;

}  // namespace zorv::platform
