#include "engine/match_base.h"

#include <algorithm>

namespace zorv::engine {
namespace {

// A pass over the base reads records one after another until it has read
// `recordCount` of them or a read fails. The failed read's all-zero record
// can never match (its check1 is 0), so it is not counted among those tried.
std::size_t RecordsTried(const base::VirusBase& base, std::int32_t recordCount) {
  const std::size_t whole = base.wholeRecords();
  return recordCount > 0 ? std::min(static_cast<std::size_t>(recordCount), whole) : whole;
}

}  // namespace

ScanResult MatchBase(const base::VirusBase& base, const BaseIndex& index,
                      std::int32_t recordCount, FileKind kind, const SampleBuffers& samples) {
  return index.Match(base, RecordsTried(base, recordCount), kind, samples);
}

}  // namespace zorv::engine
