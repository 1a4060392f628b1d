// The whole signature base in memory: the decoded bytes of every base file,
// one after another in load order, read back as 98-byte records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/virus_record.h"

namespace zorv::base {

// A byte stream with a read position and an error state. A read that finds
// fewer than 98 bytes left fails: it delivers 98 zero bytes and sets the error
// state, in which every further read fails the same way and Rewind() has no
// effect until ClearError().
class VirusBase {
 public:
  // Appends bytes at the end (growing in 4096-byte blocks); the read position
  // is left at the end, as a stream being written leaves it.
  void Append(const std::uint8_t* bytes, std::size_t count);
  void ClearError() { failed_ = false; }
  void Rewind();
  // The next record in place: a pointer to its 98 bytes, valid until the
  // base grows or is released, and the position moved past it. nullptr on
  // failure, with the error state set as for ReadRecord().
  const std::uint8_t* NextRecord() {
    if (failed_ || bytes_.size() - position_ < kRecordSize) {
      failed_ = true;
      return nullptr;
    }
    const std::uint8_t* record = bytes_.data() + position_;
    position_ += kRecordSize;
    return record;
  }
  // Reads the next record into `out`; false (and 98 zero bytes) on failure.
  bool ReadRecord(RecordBytes& out);
  [[nodiscard]] bool failed() const { return failed_; }
  [[nodiscard]] std::size_t size() const { return bytes_.size(); }
  [[nodiscard]] const std::uint8_t* data() const { return bytes_.data(); }
  // Frees the memory; the base is empty afterwards.
  void Release();

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t position_ = 0;
  bool failed_ = false;
};

}  // namespace zorv::base
