#include "base/virus_base.h"

#include <algorithm>

namespace zorv::base {
namespace {
constexpr std::size_t kGrowthBlock = 4096;
}

void VirusBase::Append(const std::uint8_t* bytes, std::size_t count) {
  const std::size_t indexed = wholeRecords();
  const std::size_t needed = bytes_.size() + count;
  if (needed > bytes_.capacity()) {
    bytes_.reserve(std::max(needed + kGrowthBlock - needed % kGrowthBlock, bytes_.capacity() * 2));
  }
  bytes_.insert(bytes_.end(), bytes, bytes + count);
  position_ = bytes_.size();
  for (std::size_t record = indexed; record < wholeRecords(); ++record) {
    const std::uint8_t* start = bytes_.data() + record * kRecordSize;
    KindRecords& group = byKind_[start[record_layout::kKind.offset]];
    group.numbers.push_back(static_cast<std::uint32_t>(record));
    group.bytes.insert(group.bytes.end(), start, start + kRecordSize);
  }
}

void VirusBase::Reserve(std::size_t count) { bytes_.reserve(bytes_.size() + count); }

std::span<const std::uint8_t> VirusBase::RecordsOfKind(std::uint8_t kind,
                                                       std::size_t firstRecords) const {
  const KindRecords& group = byKind_[kind];
  const auto end = std::lower_bound(group.numbers.begin(), group.numbers.end(), firstRecords);
  const auto count = static_cast<std::size_t>(end - group.numbers.begin());
  return std::span(group.bytes).first(count * kRecordSize);
}

void VirusBase::Rewind() {
  if (!failed_) position_ = 0;
}

bool VirusBase::ReadRecord(RecordBytes& out) {
  if (failed_ || bytes_.size() - position_ < kRecordSize) {
    out.fill(0);
    failed_ = true;
    return false;
  }
  std::copy_n(bytes_.data() + position_, kRecordSize, out.begin());
  position_ += kRecordSize;
  return true;
}

void VirusBase::Release() {
  std::vector<std::uint8_t>().swap(bytes_);
  byKind_ = {};
  position_ = 0;
  failed_ = false;
}

}  // namespace zorv::base
