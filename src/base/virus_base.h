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
//
// The records are the consecutive 98-byte chunks of the whole stream from its
// start, whatever base file their bytes came from: a base file that ends in a
// partial record makes the records after it straddle the two files.
class VirusBase {
 public:
  // Appends bytes at the end (growing in 4096-byte blocks); the read
  // position is left at the end, as a stream being written leaves it.
  void Append(const std::uint8_t* bytes, std::size_t count);
  // Makes room for `count` more bytes, so that appending them moves nothing.
  void Reserve(std::size_t count);
  void ClearError() { failed_ = false; }
  void Rewind();
  // Reads the next record into `out`; false (and 98 zero bytes) on failure.
  bool ReadRecord(RecordBytes& out);
  [[nodiscard]] bool failed() const { return failed_; }
  [[nodiscard]] std::size_t size() const { return bytes_.size(); }
  [[nodiscard]] const std::uint8_t* data() const { return bytes_.data(); }
  // The number of whole records in the stream: the reads that succeed after
  // a rewind.
  [[nodiscard]] std::size_t wholeRecords() const { return bytes_.size() / kRecordSize; }
  // Names the bytes the base holds: 0 while it is empty, and a value no
  // other content of any base has had in this process once bytes are
  // appended. A copy keeps the stamp, as it keeps the bytes; an index built
  // from the base stays valid exactly as long as the stamp is unchanged.
  [[nodiscard]] std::uint64_t contentStamp() const { return contentStamp_; }
  // Frees the memory; the base is empty afterwards.
  void Release();

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t position_ = 0;
  bool failed_ = false;
  std::uint64_t contentStamp_ = 0;
};

}  // namespace zorv::base
