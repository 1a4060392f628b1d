// The error numbers of the memory backend: the POSIX errno values, named
// here because the backend includes no system header. Tests that inject a
// failure through FaultPlatform use them too, so a test reads the same on
// every host.
#pragma once

namespace zorv::platform::memory_error {

inline constexpr int kNoEntry = 2;           // ENOENT: no such file or directory
inline constexpr int kIoError = 5;           // EIO
inline constexpr int kBadDescriptor = 9;     // EBADF: the file is not open for that
inline constexpr int kWouldBlock = 11;       // EWOULDBLOCK: a folder lock still held
inline constexpr int kAccessDenied = 13;     // EACCES: read-only
inline constexpr int kExists = 17;           // EEXIST
inline constexpr int kNotDirectory = 20;     // ENOTDIR: a file where a directory must be
inline constexpr int kIsDirectory = 21;      // EISDIR
inline constexpr int kInvalidArgument = 22;  // EINVAL
inline constexpr int kFileTooBig = 27;       // EFBIG: past the limit of a file's size
inline constexpr int kNoSpace = 28;          // ENOSPC

}  // namespace zorv::platform::memory_error
