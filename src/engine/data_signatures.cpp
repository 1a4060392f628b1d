#include "engine/data_signatures.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

namespace zorv::engine {
namespace {

// One tested byte: its offset from the start of the file and its value.
// Bytes a signature does not name are not tested.
struct SignatureByte {
  std::uint8_t offset;
  std::uint8_t value;
};

// "GIF89a": GIF image, version 89a only.
constexpr SignatureByte kGif89a[] = {
    {0, 0x47}, {1, 0x49}, {2, 0x46}, {3, 0x38}, {4, 0x39}, {5, 0x61},
};
// JPEG image with a JFIF header.
constexpr SignatureByte kJfif[] = {
    {5, 0x10}, {6, 0x4A}, {8, 0x49}, {9, 0x46}, {10, 0x00},
};
// Compiled HTML help ("ITSF").
constexpr SignatureByte kCompiledHelp[] = {
    {0, 0x49}, {1, 0x54}, {2, 0x53}, {3, 0x46}, {4, 0x03}, {5, 0x00},
    {8, 0x60}, {9, 0x00}, {11, 0x00}, {12, 0x01},
};
constexpr SignatureByte kFurtherFormat[] = {
    {0, 0xD8},  {1, 0xA6},  {2, 0x68},  {3, 0x47},  {8, 0xFF},  {9, 0xFF},
    {10, 0xFF}, {11, 0xFF}, {12, 0xBE}, {13, 0x5A}, {14, 0x6B}, {15, 0x98},
};

constexpr std::array<std::span<const SignatureByte>, 4> kDataSignatures = {
    kGif89a, kJfif, kCompiledHelp, kFurtherFormat,
};

}  // namespace

bool HasDataSignature(const Sample& startSample) {
  return std::any_of(kDataSignatures.begin(), kDataSignatures.end(), [&](auto signature) {
    return std::all_of(signature.begin(), signature.end(), [&](SignatureByte b) {
      return startSample[b.offset] == b.value;
    });
  });
}

}  // namespace zorv::engine
