// An open Win32 file behind the File interface.
#pragma once

#include "platform/platform.h"
#include "platform/win32/win32_status.h"

namespace zorv::platform {

class Win32File : public File {
 public:
  explicit Win32File(UniqueHandle handle) : handle_(std::move(handle)) {}

  Status Read(void* buffer, std::size_t length, std::size_t* got) override;
  Status Write(const void* buffer, std::size_t length, std::size_t* written) override;
  Status Seek(std::int64_t offset) override;
  Status Size(std::int64_t* size) override;
  Status Close() override;
  [[nodiscard]] std::optional<ScannedObject> Scanned() const override { return scanned_; }

  // Marks the file as a walked file's open: the object it reads.
  void SetScanned(ScannedObject scanned) { scanned_ = std::move(scanned); }

 private:
  UniqueHandle handle_;
  std::optional<ScannedObject> scanned_;
};

// Writes all of `length` bytes to `handle`, finishing partial writes.
// `*written` (optional) receives what reached it; a write that moves
// nothing without an error ends early with success, for the caller's
// short-write code.
Status WriteAllTo(HANDLE handle, const void* buffer, std::size_t length, std::size_t* written);

}  // namespace zorv::platform
