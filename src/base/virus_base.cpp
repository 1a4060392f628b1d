#include "base/virus_base.h"

#include <algorithm>

namespace zorv::base {
namespace {
constexpr std::size_t kGrowthBlock = 4096;
}

void VirusBase::Append(const std::uint8_t* bytes, std::size_t count) {
  const std::size_t needed = bytes_.size() + count;
  if (needed > bytes_.capacity()) {
    bytes_.reserve(std::max(needed + kGrowthBlock - needed % kGrowthBlock, bytes_.capacity() * 2));
  }
  bytes_.insert(bytes_.end(), bytes, bytes + count);
  position_ = bytes_.size();
}

void VirusBase::Rewind() {
  if (!failed_) position_ = 0;
}

bool VirusBase::ReadRecord(RecordBytes& out) {
  const std::uint8_t* record = NextRecord();
  if (record == nullptr) {
    out.fill(0);
    return false;
  }
  std::copy_n(record, kRecordSize, out.begin());
  return true;
}

void VirusBase::Release() {
  std::vector<std::uint8_t>().swap(bytes_);
  position_ = 0;
  failed_ = false;
}

}  // namespace zorv::base
