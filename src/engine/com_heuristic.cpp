#include "engine/com_heuristic.h"

#include <algorithm>
#include <array>

#include "engine/scan_result_texts.h"
#include "heuristics/script_answers.h"

namespace zorv::engine {
namespace {

constexpr std::array<std::string_view, 2> kComMasks = {"*.COM", "*.com"};
// A mask counts where it first begins past this 1-based position.
constexpr std::size_t kComThreshold = 8000;

// Whether `mask` first begins in `tail` past the threshold. Most tails hold
// no mask in their last part, so that part is searched first, and the part
// before it (with the starts that reach over the threshold) only where the
// last part holds the mask.
bool FirstBeginsLate(std::string_view mask, const Sample& tail) {
  const std::span<const std::uint8_t> block(tail);
  if (FindText(mask, block.subspan(kComThreshold)) == 0) return false;
  return FindText(mask, block.first(kComThreshold + mask.size() - 1)) == 0;
}

}  // namespace

std::size_t FindText(std::string_view text, std::span<const std::uint8_t> block) {
  const std::string_view bytes(reinterpret_cast<const char*>(block.data()), block.size());
  const std::size_t found = bytes.find(text);
  return found == std::string_view::npos ? 0 : found + 1;
}

std::string_view CheckComFile(FileKind kind, const Sample& tailSample) {
  if (kind != FileKind::Plain) return heuristics::kScriptOk;
  const bool found = std::any_of(kComMasks.begin(), kComMasks.end(), [&](std::string_view mask) {
    return FirstBeginsLate(mask, tailSample);
  });
  return found ? kComSuspicion : heuristics::kScriptOk;
}

}  // namespace zorv::engine
