// The whole signature base in memory: the decoded bytes of every base file,
// one after another in load order, read back as 98-byte records.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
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
// partial record makes the records after it straddle the two files. Besides
// the stream, the base keeps a copy of its records grouped by kind byte, so
// that a scan reads only the records of a file's kind, in base order and
// from one contiguous block; the copy doubles the memory the base takes.
class VirusBase {
 public:
  // Appends bytes at the end (growing in 4096-byte blocks) and files the
  // records they complete under their kinds; the read position is left at
  // the end, as a stream being written leaves it.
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
  // The bytes of those of the first `firstRecords` records whose kind byte is
  // `kind`, one after another in base order (a multiple of 98 bytes), valid
  // until the base grows or is released.
  [[nodiscard]] std::span<const std::uint8_t> RecordsOfKind(std::uint8_t kind,
                                                            std::size_t firstRecords) const;
  // Frees the memory; the base is empty afterwards.
  void Release();

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t position_ = 0;
  bool failed_ = false;
  // For every kind byte: the numbers of its records (ascending) and their
  // bytes in the same order.
  struct KindRecords {
    std::vector<std::uint32_t> numbers;
    std::vector<std::uint8_t> bytes;
  };
  std::array<KindRecords, 256> byKind_;
};

}  // namespace zorv::base
