/*
 * Stores the appended bytes in one vector and reads fixed-size records from it through a single
 * position. Appending moves that position to the end, so reading needs a Rewind first.
 */
#include "base/virus_base.h"

#include <algorithm>
#include <atomic>

namespace zorv::base {
namespace {
constexpr std::size_t kGrowthBlock = 4096;

// Stamps are handed out in order over the whole process, so two contents
// never share one.
std::uint64_t NextContentStamp() {
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}

}  // namespace

void VirusBase::Append(const std::uint8_t* bytes, std::size_t count) {
  const std::size_t needed = bytes_.size() + count;
  if (needed > bytes_.capacity()) {
    // Rounds up to a following multiple of 4096: 5000 becomes 8192. Doubling, when larger, keeps
    // repeated appends from copying each time.
    bytes_.reserve(std::max(needed + kGrowthBlock - needed % kGrowthBlock, bytes_.capacity() * 2));
  }
  bytes_.insert(bytes_.end(), bytes, bytes + count);
  position_ = bytes_.size();
  if (count > 0) contentStamp_ = NextContentStamp();
}

void VirusBase::Reserve(std::size_t count) { bytes_.reserve(bytes_.size() + count); }

void VirusBase::Rewind() {
  if (!failed_) position_ = 0;
}

bool VirusBase::ReadRecord(RecordBytes& out) {
  // position_ stays within the size, so the subtraction cannot wrap.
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
  // Swapping with an empty vector gives up the capacity, which clear() would keep.
  std::vector<std::uint8_t>().swap(bytes_);
  position_ = 0;
  failed_ = false;
  contentStamp_ = 0;
}

}  // namespace zorv::base
