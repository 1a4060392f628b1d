#include "engine/match_base.h"

#include <algorithm>
#include <span>

#include "base/virus_record.h"
#include "engine/match_record.h"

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

std::string MatchBase(base::VirusBase& base, std::int32_t recordCount, FileKind kind,
                      const SampleBuffers& samples) {
  base.ClearError();
  base.Rewind();
  // Only the records of the file's kind are read, from the base's contiguous
  // copy of them: a large base is not walked record by record for every file.
  const std::span<const std::uint8_t> records =
      base.RecordsOfKind(KindByte(kind), RecordsTried(base, recordCount));
  for (std::size_t at = 0; at < records.size(); at += base::kRecordSize) {
    std::string verdict = MatchRecord(base::VirusRecord::Decode(records.data() + at), samples);
    if (!verdict.empty()) return verdict;
  }
  return {};
}

}  // namespace zorv::engine
