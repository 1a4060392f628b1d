#include "engine/com_heuristic.h"

#include <array>


namespace zorv::engine {
namespace {

constexpr std::array<std::string_view, 2> kComMasks = {"*.COM", "*.com"};
constexpr char kMaskLead = '*';  // every mask begins with it
// A mask counts where it first begins past this 1-based position.
constexpr std::size_t kComThreshold = 8000;

// Whether a mask first begins in `tail` past the threshold. Most tails hold
// no mask in their last part, so that part is searched first, in one pass
// for all masks, and the part before it (with the starts that reach over
// the threshold) only for a mask the last part holds.
bool SomeMaskFirstBeginsLate(const Sample& tail) {
  const std::string_view bytes(reinterpret_cast<const char*>(tail.data()), tail.size());
  std::array<bool, kComMasks.size()> late{};
  for (std::size_t at = bytes.find(kMaskLead, kComThreshold); at != std::string_view::npos;
       at = bytes.find(kMaskLead, at + 1)) {
    for (std::size_t m = 0; m < kComMasks.size(); ++m) {
      late[m] = late[m] || bytes.substr(at).starts_with(kComMasks[m]);
    }
  }
  for (std::size_t m = 0; m < kComMasks.size(); ++m) {
    const std::string_view mask = kComMasks[m];
    if (late[m] && FindText(mask, std::span(tail).first(kComThreshold + mask.size() - 1)) == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::size_t FindText(std::string_view text, std::span<const std::uint8_t> block) {
  const std::string_view bytes(reinterpret_cast<const char*>(block.data()), block.size());
  const std::size_t found = bytes.find(text);
  return found == std::string_view::npos ? 0 : found + 1;
}

Finding CheckComFile(FileKind kind, const Sample& tailSample) {
  if (kind != FileKind::Plain) return Finding::kNothing;
  return SomeMaskFirstBeginsLate(tailSample) ? Finding::kComSuspicious : Finding::kNothing;
}

}  // namespace zorv::engine
