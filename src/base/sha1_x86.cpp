#include "base/sha1_compress.h"

#if defined(__x86_64__) || defined(__i386__)

#include <cpuid.h>
#include <immintrin.h>

namespace zorv::base::sha1 {
namespace {

constexpr unsigned kLeafFeatures = 1;
constexpr unsigned kLeafExtendedFeatures = 7;
constexpr unsigned kSsse3Bit = 1u << 9;   // leaf 1, ecx
constexpr unsigned kSse41Bit = 1u << 19;  // leaf 1, ecx
constexpr unsigned kShaBit = 1u << 29;    // leaf 7, ebx

using Vector = __m128i;

// Four rounds with round function kFunction; `e` is the fifth working word
// with the four rounds' message words added. The state before them is kept,
// since the next group's `e` derives from it.
template <int kFunction>
[[gnu::target("sha,sse4.1")]] inline void FourRounds(Vector& abcd, Vector& abcdBefore,
                                                      Vector e) {
  abcdBefore = abcd;
  abcd = _mm_sha1rnds4_epu32(abcd, e, kFunction);
}

// The message words of rounds 4g .. 4g + 3 from the four groups before.
[[gnu::target("sha,sse4.1")]] inline Vector NextWords(Vector w4, Vector w3, Vector w2, Vector w1) {
  return _mm_sha1msg2_epu32(_mm_xor_si128(_mm_sha1msg1_epu32(w4, w3), w2), w1);
}

// The groups of four rounds from `first` to `last` (within one function's
// twenty rounds); w holds the message words of the last four groups, each
// in the slot of its group number modulo 4.
template <int kFunction>
[[gnu::target("sha,sse4.1")]] inline void Groups(int first, int last, Vector (&w)[4],
                                                  Vector& abcd, Vector& abcdBefore) {
  for (int g = first; g <= last; ++g) {
    if (g >= 4) w[g % 4] = NextWords(w[g % 4], w[(g + 1) % 4], w[(g + 2) % 4], w[(g + 3) % 4]);
    FourRounds<kFunction>(abcd, abcdBefore, _mm_sha1nexte_epu32(abcdBefore, w[g % 4]));
  }
}

}  // namespace

bool HasShaInstructions() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid(kLeafFeatures, &a, &b, &c, &d) == 0) return false;
  if ((c & kSsse3Bit) == 0 || (c & kSse41Bit) == 0) return false;
  if (__get_cpuid_count(kLeafExtendedFeatures, 0, &a, &b, &c, &d) == 0) return false;
  return (b & kShaBit) != 0;
}

[[gnu::target("sha,sse4.1")]] void CompressWithShaInstructions(State& state,
                                                               const std::uint8_t* blocks,
                                                               std::size_t count) {
  // The words are big-endian; the registers hold a, b, c, d from the top
  // lane down and e in the top lane of its own.
  const Vector byteOrder = _mm_set_epi64x(0x0001020304050607LL, 0x08090A0B0C0D0E0FLL);
  Vector abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const Vector*>(state.data())),
                                  0x1B);
  Vector e = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
  for (std::size_t n = 0; n < count; ++n, blocks += 64) {
    const Vector abcdStart = abcd;
    const Vector eStart = e;
    Vector w[4];
    for (int i = 0; i < 4; ++i) {
      w[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const Vector*>(blocks + 16 * i)),
                              byteOrder);
    }
    // Group 0 adds e itself; every later group derives its e from a before
    // the group ahead of it.
    Vector abcdBefore = abcd;
    FourRounds<0>(abcd, abcdBefore, _mm_add_epi32(e, w[0]));
    Groups<0>(1, 4, w, abcd, abcdBefore);
    Groups<1>(5, 9, w, abcd, abcdBefore);
    Groups<2>(10, 14, w, abcd, abcdBefore);
    Groups<3>(15, 19, w, abcd, abcdBefore);
    e = _mm_sha1nexte_epu32(abcdBefore, eStart);
    abcd = _mm_add_epi32(abcd, abcdStart);
  }
  _mm_storeu_si128(reinterpret_cast<Vector*>(state.data()), _mm_shuffle_epi32(abcd, 0x1B));
  state[4] = static_cast<std::uint32_t>(_mm_extract_epi32(e, 3));
}

}  // namespace zorv::base::sha1

#else

namespace zorv::base::sha1 {

bool HasShaInstructions() { return false; }

void CompressWithShaInstructions(State& state, const std::uint8_t* blocks, std::size_t count) {
  CompressPortable(state, blocks, count);
}

}  // namespace zorv::base::sha1

#endif
