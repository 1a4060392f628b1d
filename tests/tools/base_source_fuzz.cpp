// Fuzz target: the base tool's source parser on arbitrary text. It must
// neither crash nor touch memory it does not own, and it must keep the round
// trip the tool promises: a text that parses, formatted, is the canonical
// form, which parses back to the same header and bytes and formats to
// itself. Any 98 bytes can be written down too: the first 98 bytes of the
// input, as a record line, parse back to themselves.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tools/base_source.h"

namespace {

using zorv::tools::BaseSource;

void Check(bool condition) {
  if (!condition) std::abort();
}

bool SameDate(const std::optional<zorv::base::BaseDate>& a,
              const std::optional<zorv::base::BaseDate>& b) {
  if (!a || !b) return a.has_value() == b.has_value();
  return a->year == b->year && a->month == b->month && a->day == b->day;
}

bool SameSource(const BaseSource& a, const BaseSource& b) {
  return a.header.updateText == b.header.updateText && a.header.updateTag == b.header.updateTag &&
         SameDate(a.header.date, b.header.date) && a.content == b.content;
}

void CheckRecordLineRoundTrip(const std::uint8_t* data) {
  zorv::base::RecordBytes record{};
  std::copy_n(data, record.size(), record.begin());
  zorv::base::RecordBytes parsed{};
  std::string error;
  Check(zorv::tools::ParseRecordLine(zorv::tools::FormatRecordLine(record), &parsed, &error));
  Check(parsed == record);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size >= zorv::base::kRecordSize) CheckRecordLineRoundTrip(data);

  const std::string_view text(reinterpret_cast<const char*>(data), size);
  BaseSource source;
  std::string error;
  if (!zorv::tools::ParseBaseSource(text, "fuzz.src", &source, &error)) {
    Check(!error.empty());
    return 0;
  }
  const std::string canonical = zorv::tools::FormatBaseSource(source);
  BaseSource reparsed;
  Check(zorv::tools::ParseBaseSource(canonical, "fuzz.src", &reparsed, &error));
  Check(SameSource(source, reparsed));
  Check(zorv::tools::FormatBaseSource(reparsed) == canonical);
  return 0;
}
