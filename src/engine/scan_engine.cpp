/*
 * Turns one file into a verdict text in stages. Classification fills the engine's samples and
 * settles the kind, signature matching works on both, and the heuristics run only when no
 * signature matched. The two entry points that take a base differ in the matcher they hand to this
 * shared sequence. Samples and index belong to the engine and are overwritten in place, so one
 * engine serves one scan at a time.
 */
#include "engine/scan_engine.h"

#include <functional>

#include "engine/classify_file.h"
#include "engine/com_heuristic.h"
#include "engine/match_base.h"
#include "engine/scan_result_texts.h"
#include "engine/script_dispatch.h"

namespace zorv::engine {
namespace {

// Error 5 behind the open prefix gives ": I/O open error (5) "; the closing blank comes from the
// suffix.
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
    case ReadState::kOpenFailed:
      return ErrorText(kOpenErrorPrefix, classification.errorCode);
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

// The reference is to the engine's own member, so a later call with a changed base replaces what
// it refers to.
const BaseIndex& ScanEngine::IndexOf(const base::VirusBase& base, std::size_t threads) {
  if (!index_.Indexes(base)) {
    index_ = BaseIndex();  // the old index goes before the new one is built
    index_ = BaseIndex(base, threads);
  }
  return index_;
}

std::string ScanFile(ScanEngine& engine, base::VirusBase& base, std::int32_t recordCount,
                     platform::WalkedName file, ScanSettings settings) {
  const BaseIndex& index = engine.IndexOf(base);
  const auto match = [&](FileKind kind, const SampleBuffers& samples) {
    return MatchBase(base, index, recordCount, kind, samples);
  };
  // Passed by reference, which a std::function holds without allocating.
  return ScanFileMatchedBy(engine, file, settings, std::cref(match));
}

// Takes the index ready-made instead of calling IndexOf, which would build a separate one in each
// thread's engine.
std::string ScanFileSharingBase(ScanEngine& engine, const base::VirusBase& base,
                                const BaseIndex& index, std::int32_t recordCount,
                                platform::WalkedName file, ScanSettings settings) {
  const auto match = [&](FileKind kind, const SampleBuffers& samples) {
    return MatchSharedBase(base, index, recordCount, kind, samples);
  };
  return ScanFileMatchedBy(engine, file, settings, std::cref(match));
}

std::string ScanFileMatchedBy(ScanEngine& engine, platform::WalkedName file, ScanSettings settings,
                              const SignatureMatcher& match) {
  SampleBuffers& samples = engine.samples();
  const Classification classification =
      ClassifyFile(engine.platform(), samples, file, settings.allFiles);
  if (classification.state != ReadState::kRead) return UnreadText(classification);
  // With "EXT", a file classified as plain data gets the same empty text as one without findings,
  // before any matching is done.
  if (classification.kind == FileKind::Data && !settings.allFiles) return {};

  std::string verdict = match(classification.kind, samples);
  if (!verdict.empty()) return verdict;

  const auto level = settings.maxHeuristic ? heuristics::HeuristicLevel::kMost
                                           : heuristics::HeuristicLevel::kDefault;
  verdict = CheckScriptByKind(engine.platform(), classification.kind, file, level);
  // A COM suspicion overwrites whatever the script check returned, even its I/O error text; any
  // other answer leaves that text standing.
  if (const std::string_view com = CheckComFile(classification.kind, samples.tailSample);
      com == kComSuspicion) {
    verdict = com;
  }
  return verdict;
}

}  // namespace zorv::engine
