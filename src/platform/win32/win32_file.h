// An open Win32 file behind the File interface.
#pragma once

#include "platform/platform.h"
#include "platform/win32/win32_status.h"

namespace zorv::platform {

class Win32File : public File {
 public:
  // `appending`: every write goes to the end of the file (a handle that
  // may also cut the file, which FILE_APPEND_DATA alone does not allow).
  explicit Win32File(UniqueHandle handle, bool appending = false)
      : handle_(std::move(handle)), appending_(appending) {}

  Status Read(void* buffer, std::size_t length, std::size_t* got) override;
  Status Write(const void* buffer, std::size_t length, std::size_t* written) override;
  // Under LockFileEx of one byte far past any end of a file, which the
  // appenders of every run take and no read or write of the file's bytes
  // meets; the size before the write is where it began.
  Status AppendWhole(const void* buffer, std::size_t length) override;
  Status Seek(std::int64_t offset) override;
  Status Size(std::int64_t* size) override;
  Status Close() override;
  // The identity the handle shows, read here, and a handle of its own of
  // the file.
  [[nodiscard]] std::optional<ScannedObject> Scanned() const override;

  // Marks the file as the open of a walked file.
  void MarkWalked() { walked_ = true; }

 private:
  UniqueHandle handle_;
  bool appending_;
  bool walked_ = false;
};

// What a scan of a walked file keeps for its deletion: a handle of the
// object read, which keeps its file ID from going to another file.
struct ScannedHandle final : HeldObject {
  explicit ScannedHandle(UniqueHandle held) : object(std::move(held)) {}
  UniqueHandle object;
};

// Writes all of `length` bytes to `handle`, finishing partial writes.
// `*written` (optional) receives what reached it; a write that moves
// nothing without an error ends early with success, for the caller's
// short-write code.
Status WriteAllTo(HANDLE handle, const void* buffer, std::size_t length, std::size_t* written);

}  // namespace zorv::platform
