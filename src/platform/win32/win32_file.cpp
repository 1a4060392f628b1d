#include "platform/win32/win32_file.h"

#include <algorithm>

#include "common/io_error_codes.h"
#include "platform/win32/win32_held_entry.h"

namespace zorv::platform {

namespace {

// The most one ReadFile or WriteFile call is asked to move.
constexpr std::size_t kMaxTransfer = 1u << 30;

// The byte whose lock the appenders of a file take: 2^62, past the end of
// any file, so the lock holds back no read or write of the file's bytes.
constexpr DWORD kAppendLockOffsetHigh = 0x40000000;

OVERLAPPED AppendLockRange() {
  OVERLAPPED range{};
  range.OffsetHigh = kAppendLockOffsetHigh;
  return range;
}

// Moves the position to the end of the file; gives the size there.
bool PositionAtEnd(HANDLE handle, LARGE_INTEGER* end) {
  LARGE_INTEGER none{};
  return ::SetFilePointerEx(handle, none, end, FILE_END) != 0;
}

}  // namespace

Status WriteAllTo(HANDLE handle, const void* buffer, std::size_t length, std::size_t* written) {
  const char* bytes = static_cast<const char*>(buffer);
  std::size_t done = 0;
  Status status;
  while (done < length) {
    DWORD moved = 0;
    // WriteFile takes a 32-bit length, so 2.5 GiB goes out as 1, 1 and 0.5 GiB.
    const auto ask = static_cast<DWORD>(std::min(length - done, kMaxTransfer));
    if (!::WriteFile(handle, bytes + done, ask, &moved, nullptr)) {
      status = LastErrorStatus();
      break;
    }
    // Without this, a call that succeeds but moves nothing would repeat forever.
    if (moved == 0) break;
    done += moved;
  }
  // The count is stored after a failure as well, covering the calls that succeeded before it.
  if (written != nullptr) *written = done;
  return status;
}

Status Win32File::Read(void* buffer, std::size_t length, std::size_t* got) {
  DWORD moved = 0;
  *got = 0;
  if (!::ReadFile(handle_.get(), buffer, static_cast<DWORD>(std::min(length, kMaxTransfer)), &moved,
                  nullptr)) {
    // The end of the file is no failure, however the system reports it.
    if (::GetLastError() == ERROR_HANDLE_EOF) return Status::Ok();
    return LastErrorStatus();
  }
  *got = moved;
  return Status::Ok();
}

Status Win32File::Write(const void* buffer, std::size_t length, std::size_t* written) {
  LARGE_INTEGER end;
  if (appending_ && !PositionAtEnd(handle_.get(), &end)) {
    if (written != nullptr) *written = 0;
    return LastErrorStatus();
  }
  return WriteAllTo(handle_.get(), buffer, length, written);
}

Status Win32File::AppendWhole(const void* buffer, std::size_t length) {
  const HANDLE handle = handle_.get();
  OVERLAPPED range = AppendLockRange();
  const bool locked = ::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &range) != 0;
  LARGE_INTEGER before;
  if (!PositionAtEnd(handle, &before)) {
    const Status failed = LastErrorStatus();
    if (locked) ::UnlockFileEx(handle, 0, 1, 0, &range);
    return failed;
  }
  std::size_t written = 0;
  Status status = WriteAllTo(handle, buffer, length, &written);
  if (status.ok() && written != length) status = Status::Error(common::kShortWrite);
  LARGE_INTEGER after;
  if (!status.ok() && written > 0 && locked && ::GetFileSizeEx(handle, &after) &&
      after.QuadPart == before.QuadPart + static_cast<LONGLONG>(written) &&
      ::SetFilePointerEx(handle, before, nullptr, FILE_BEGIN)) {
    ::SetEndOfFile(handle);
  }
  if (locked) ::UnlockFileEx(handle, 0, 1, 0, &range);
  return status;
}

Status Win32File::Seek(std::int64_t offset) {
  LARGE_INTEGER distance;
  distance.QuadPart = offset;
  if (!::SetFilePointerEx(handle_.get(), distance, nullptr, FILE_BEGIN)) return LastErrorStatus();
  return Status::Ok();
}

Status Win32File::Size(std::int64_t* size) {
  LARGE_INTEGER bytes;
  if (!::GetFileSizeEx(handle_.get(), &bytes)) return LastErrorStatus();
  *size = bytes.QuadPart;
  return Status::Ok();
}

std::optional<ScannedObject> Win32File::Scanned() const {
  BY_HANDLE_FILE_INFORMATION info;
  if (!walked_ || !::GetFileInformationByHandle(handle_.get(), &info)) return std::nullopt;
  HANDLE copy = INVALID_HANDLE_VALUE;
  if (!::DuplicateHandle(::GetCurrentProcess(), handle_.get(), ::GetCurrentProcess(), &copy, 0,
                         FALSE, DUPLICATE_SAME_ACCESS)) {
    return std::nullopt;
  }
  return ScannedObject{IdentityOf(info), std::make_shared<ScannedHandle>(UniqueHandle(copy))};
}

Status Win32File::Close() {
  // Ownership is given up before closing, so the destructor does not close the handle again, even
  // when CloseHandle fails.
  const HANDLE handle = handle_.Release();
  if (handle == INVALID_HANDLE_VALUE) return Status::Error(ERROR_INVALID_HANDLE);
  if (!::CloseHandle(handle)) return LastErrorStatus();
  return Status::Ok();
}

}  // namespace zorv::platform
