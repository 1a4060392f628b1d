#include "engine/executable_entry.h"

#include <algorithm>

#include "common/little_endian.h"
#include "platform/read_fully.h"

namespace zorv::engine {

using common::Le16;
using common::Le32;
using common::Le32Signed;
namespace {

// DOS header fields, from the start of the file.
constexpr std::size_t kDosHeaderParagraphs = 8;
constexpr std::size_t kDosIp = 20;
constexpr std::size_t kDosCs = 22;
constexpr std::int64_t kRealModeSpace = 1048576;

// PE/COFF fields, from the "PE" signature.
constexpr std::size_t kNumberOfSections = 6;
constexpr std::size_t kSizeOfOptionalHeader = 20;
constexpr std::size_t kAddressOfEntryPoint = 40;
constexpr std::int64_t kOptionalHeaderStart = 24;

// Section header fields.
constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::size_t kVirtualSize = 8;
constexpr std::size_t kVirtualAddress = 12;
constexpr std::size_t kPointerToRawData = 20;

// Section headers are read this many at a time, so a long table costs few reads.
constexpr std::size_t kSectionsPerRead = 32;

}  // namespace

std::int64_t DosEntryOffset(const Sample& startSample) {
  const std::int64_t ip = Le16(startSample.data() + kDosIp);
  const std::int64_t cs = Le16(startSample.data() + kDosCs);
  const std::int64_t paragraphs = Le16(startSample.data() + kDosHeaderParagraphs);
  return (cs * 16 + ip) % kRealModeSpace + paragraphs * 16;
}

std::optional<std::int64_t> PeEntryOffset(platform::File& file, std::int64_t peHeaderOffset,
                                          const PeHeaderCopy& peHeader) {
  const std::size_t sectionCount = Le16(peHeader.data() + kNumberOfSections);
  const std::int64_t tableOffset =
      peHeaderOffset + kOptionalHeaderStart + Le16(peHeader.data() + kSizeOfOptionalHeader);
  const std::int64_t entryPoint = Le32Signed(peHeader.data() + kAddressOfEntryPoint);

  std::array<std::uint8_t, kSectionHeaderSize * kSectionsPerRead> headers;
  if (sectionCount == 0) return std::nullopt;
  for (std::size_t done = 0; done < sectionCount;) {
    const std::size_t wanted = std::min(sectionCount - done, kSectionsPerRead);
    const auto offset = tableOffset + static_cast<std::int64_t>(done * kSectionHeaderSize);
    std::size_t got = 0;
    if (!platform::ReadFullyAt(file, offset, headers.data(), wanted * kSectionHeaderSize, &got).ok()) {
      return std::nullopt;
    }
    const std::size_t complete = got / kSectionHeaderSize;
    for (std::size_t i = 0; i < complete; ++i) {
      const std::uint8_t* section = headers.data() + i * kSectionHeaderSize;
      const std::int64_t virtualAddress = Le32Signed(section + kVirtualAddress);
      // The section's end is a signed 32-bit value too: the sum wraps.
      const std::int64_t virtualEnd =
          static_cast<std::int32_t>(Le32(section + kVirtualAddress) + Le32(section + kVirtualSize));
      if (virtualAddress <= entryPoint && entryPoint <= virtualEnd) {
        return entryPoint - virtualAddress + Le32(section + kPointerToRawData);
      }
    }
    if (complete < wanted) return std::nullopt;  // the table runs past the end of the file
    done += wanted;
  }
  return std::nullopt;
}

}  // namespace zorv::engine
