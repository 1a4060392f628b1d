// Reading a block that only the end of the file may cut short.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace zorv::platform {

// Reads until `length` bytes are in `buffer` or the file ends; `*got` is what
// arrived. A read that delivers fewer bytes than asked is repeated, so only
// the end of the file makes a block short. Stops at the first failure.
inline Status ReadFully(File& file, void* buffer, std::size_t length, std::size_t* got) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  *got = 0;
  while (*got < length) {
    std::size_t n = 0;
    const Status status = file.Read(bytes + *got, length - *got, &n);
    if (!status.ok()) return status;
    if (n == 0) break;
    *got += n;
  }
  return Status::Ok();
}

// Like ReadFully for the block at `offset`, read by position.
inline Status ReadFullyAt(File& file, std::int64_t offset, void* buffer, std::size_t length,
                          std::size_t* got) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  *got = 0;
  while (*got < length) {
    std::size_t n = 0;
    const Status status =
        file.ReadAt(offset + static_cast<std::int64_t>(*got), bytes + *got, length - *got, &n);
    if (!status.ok()) return status;
    if (n == 0) break;
    *got += n;
  }
  return Status::Ok();
}

}  // namespace zorv::platform
