#include "engine/scan_engine.h"

#include <functional>

#include "engine/classify_file.h"
#include "engine/com_heuristic.h"
#include "engine/match_base.h"
#include "engine/script_dispatch.h"

namespace zorv::engine {
namespace {

// What classification found for a file it left unread.
ScanResult UnreadResult(const Classification& classification) {
  switch (classification.state) {
    case ReadState::kNoScan:
      return {Finding::kNoScan};
    case ReadState::kEmpty:
      return {Finding::kEmpty};
    case ReadState::kReadFailed:
      return {Finding::kReadFailed, {}, classification.errorCode};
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
    index_ = BaseIndex(base, threads, [this](std::function<void()> body, std::thread* thread) {
      return platform_.process().StartThread(std::move(body), thread);
    });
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
      ClassifyOpenFile(file, name, engine.platform().tree().Separators(), samples, settings.allFiles);
  ScanOutcome outcome;
  if (classification.state != ReadState::kRead) {
    outcome.result = UnreadResult(classification);
    return outcome;
  }
  if (classification.kind == FileKind::Data && !settings.allFiles) return outcome;
  outcome.result = match(classification.kind, samples);
  if (!outcome.result.found()) {
    const auto level = settings.maxHeuristic ? heuristics::HeuristicLevel::kMost
                                             : heuristics::HeuristicLevel::kDefault;
    outcome.result = CheckScriptByKind(file, classification.kind, level);
    if (CheckComFile(classification.kind, samples.tailSample) == Finding::kComSuspicious) {
      outcome.result = {Finding::kComSuspicious};
    }
  }
  // Only a file with something to say keeps what its open knew, and only
  // when a deletion may follow.
  if (settings.keepScanned && outcome.result.found()) outcome.scanned = file.Scanned();
  return outcome;
}

ScanOutcome UnopenedFile(platform::Status status) {
  return {{Finding::kOpenFailed, {}, status.code}, std::nullopt};
}

}  // namespace zorv::engine
