#include "engine/scan_engine.h"

#include <functional>

#include "engine/classify_file.h"
#include "engine/com_heuristic.h"
#include "engine/match_base.h"
#include "engine/scan_result_texts.h"
#include "engine/script_dispatch.h"

namespace zorv::engine {
namespace {

std::string ErrorText(std::string_view prefix, int errorCode) {
  std::string text(prefix);
  text += std::to_string(errorCode);
  text += kIoErrorSuffix;
  return text;
}

// The text for a file that classification left unread; none of them names
// the path, so nothing in a file's name can turn it into a verdict.
std::string UnreadText(const Classification& classification) {
  switch (classification.state) {
    case ReadState::kNoScan:
      return std::string(kNoScanText);
    case ReadState::kEmpty:
      return std::string(kEmptyFileText);
    case ReadState::kReadFailed:
      return ErrorText(kReadErrorPrefix, classification.errorCode);
    case ReadState::kRead:
      break;
  }
  return {};
}

}  // namespace

ScanEngine::ScanEngine(platform::Platform& platform)
    : platform_(platform), samples_(std::make_unique<SampleBuffers>()) {}

const BaseIndex& ScanEngine::IndexOf(const base::VirusBase& base, std::size_t threads) {
  if (!index_.Indexes(base)) {
    index_ = BaseIndex();  // the old index goes before the new one is built
    index_ = BaseIndex(base, threads);
  }
  return index_;
}

SignatureMatcher MatcherOf(const base::VirusBase& base, const BaseIndex& index,
                           std::int32_t recordCount) {
  return [&base, &index, recordCount](FileKind kind, const SampleBuffers& samples) {
    return MatchBase(base, index, recordCount, kind, samples);
  };
}

ScanOutcome ScanFile(ScanEngine& engine, platform::File& file, std::string_view name,
                     ScanSettings settings, const SignatureMatcher& match) {
  SampleBuffers& samples = engine.samples();
  const Classification classification =
      ClassifyOpenFile(file, name, engine.platform().Separators(), samples, settings.allFiles);
  ScanOutcome outcome;
  if (classification.state != ReadState::kRead) {
    outcome.verdict = UnreadText(classification);
    return outcome;
  }
  if (classification.kind == FileKind::Data && !settings.allFiles) return outcome;
  outcome.verdict = match(classification.kind, samples);
  if (outcome.verdict.empty()) {
    const auto level = settings.maxHeuristic ? heuristics::HeuristicLevel::kMost
                                             : heuristics::HeuristicLevel::kDefault;
    outcome.verdict = CheckScriptByKind(file, classification.kind, level);
    if (const std::string_view com = CheckComFile(classification.kind, samples.tailSample);
        com == kComSuspicion) {
      outcome.verdict = com;
    }
  }
  // Only a file with something to say keeps what its open knew, and only
  // when a deletion may follow.
  if (settings.keepScanned && !outcome.verdict.empty()) outcome.scanned = file.Scanned();
  return outcome;
}

ScanOutcome UnopenedFile(platform::Status status) {
  return {ErrorText(kOpenErrorPrefix, status.code), std::nullopt};
}

}  // namespace zorv::engine
