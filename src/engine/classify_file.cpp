#include "engine/classify_file.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "engine/data_signatures.h"
#include "engine/executable_entry.h"
#include "engine/extension_lists.h"
#include "common/little_endian.h"
#include "platform/read_fully.h"

namespace zorv::engine {

using common::Le16;
using common::Le32;
using common::Le32Signed;
namespace {

constexpr std::int64_t kSampleLength = static_cast<std::int64_t>(kSampleSize);
// An MZ file shorter than this cannot hold the PE header offset at 60.
constexpr std::int64_t kMinExecutableSize = 64;
constexpr std::size_t kPeHeaderOffsetField = 60;
// A DOS entry point later than this leaves the entry and tail samples empty.
constexpr std::int64_t kDosEntryMargin = 16;

struct ScriptExtension {
  std::string_view extension;
  FileKind kind;
};

// The extension overrides, tried in this order.
constexpr ScriptExtension kScriptExtensions[] = {
    {".BAT", FileKind::BatchScript}, {".CMD", FileKind::BatchScript},
    {".VBS", FileKind::VbsScript},   {".V-S", FileKind::VbsScript},
    {".INI", FileKind::IniScript},   {".IN_", FileKind::IniScript},
    {".I-I", FileKind::IniScript},
};

bool StartsWithMz(const Sample& start) {
  return (start[0] == 'M' && start[1] == 'Z') || (start[0] == 'Z' && start[1] == 'M');
}

// The file as far as classification has read it: its size and how many of
// its first bytes the start sample holds.
struct ReadFile {
  platform::File& file;
  std::int64_t size;
  std::size_t startRead;
};

// How many bytes a sample at `offset` can hold of a file of `size` bytes.
std::size_t SampleBytesAt(std::int64_t offset, std::int64_t size) {
  return static_cast<std::size_t>(std::clamp<std::int64_t>(size - offset, 0, kSampleLength));
}

// Ends a sample after its first `length` bytes, which the caller has just
// written: zeros replace what an earlier file left beyond them.
void EndSampleAt(Sample& sample, std::size_t& extent, std::size_t length) {
  if (extent > length) {
    std::fill(sample.begin() + static_cast<std::ptrdiff_t>(length),
              sample.begin() + static_cast<std::ptrdiff_t>(extent), 0);
  }
  extent = length;
}

// Makes `to` a copy of `from`.
void CopySample(const Sample& from, std::size_t fromExtent, Sample& to, std::size_t& toExtent) {
  std::copy_n(from.begin(), fromExtent, to.begin());
  EndSampleAt(to, toExtent, fromExtent);
}

// Reads up to `length` bytes at `offset` into `sample` from `at` on, noting
// first that the read may write them all, a failing one too.
platform::Status ReadIntoSample(platform::File& file, std::int64_t offset, Sample& sample,
                                std::size_t& extent, std::size_t at, std::size_t length,
                                std::size_t* got) {
  extent = std::max(extent, at + length);
  return platform::ReadFullyAt(file, offset, sample.data() + at, length, got);
}

// The first bytes of a file of `size` bytes into the start sample, zeros
// after those it gives; `got` says how many it gave.
platform::Status ReadStartSample(platform::File& file, std::int64_t size, SampleBuffers& samples,
                                 std::size_t* got) {
  samples.startExtent = std::max(samples.startExtent, SampleBytesAt(0, size));
  const platform::Status status =
      platform::ReadFully(file, samples.startSample.data(), SampleBytesAt(0, size), got);
  if (status.ok()) EndSampleAt(samples.startSample, samples.startExtent, *got);
  return status;
}

// The entry sample: the start sample, overwritten from its first byte by
// what the file holds at the entry offset (nothing past the end of the file).
void FillEntrySample(const ReadFile& read, std::optional<std::int64_t> entryOffset,
                     SampleBuffers& samples) {
  CopySample(samples.startSample, samples.startExtent, samples.entrySample, samples.entryExtent);
  if (!entryOffset) return;
  std::size_t got = 0;
  if (!ReadIntoSample(read.file, *entryOffset, samples.entrySample, samples.entryExtent, 0,
                      SampleBytesAt(*entryOffset, read.size), &got)
           .ok()) {
    CopySample(samples.startSample, samples.startExtent, samples.entrySample, samples.entryExtent);
  }
}

// The last sample-length bytes of a file at least that long; zeros for a
// shorter one. Where they overlap the start of the file that the start
// sample holds, they are taken from there, so only the rest is read. Bytes
// a short read leaves out are zeros.
void FillTailSample(const ReadFile& read, SampleBuffers& samples) {
  Sample& tail = samples.tailSample;
  if (read.size < kSampleLength) {
    EndSampleAt(tail, samples.tailExtent, 0);
    return;
  }
  const std::int64_t tailStart = read.size - kSampleLength;
  const std::size_t overlap = read.startRead == kSampleSize ? SampleBytesAt(tailStart, kSampleLength) : 0;
  std::copy_n(samples.startSample.begin() + (kSampleSize - overlap), overlap, tail.begin());
  samples.tailExtent = std::max(samples.tailExtent, overlap);
  std::size_t got = 0;
  if (overlap < kSampleSize &&
      !ReadIntoSample(read.file, tailStart + static_cast<std::int64_t>(overlap), tail,
                      samples.tailExtent, overlap, kSampleSize - overlap, &got)
           .ok()) {
    EndSampleAt(tail, samples.tailExtent, 0);
    return;
  }
  EndSampleAt(tail, samples.tailExtent, overlap + got);
}

// The 200 bytes at the PE header offset, or zeros when the offset lies
// outside (0, size - 200) or the bytes cannot be read.
PeHeaderCopy ReadPeHeader(const ReadFile& read, std::int64_t peHeaderOffset) {
  PeHeaderCopy header{};
  if (peHeaderOffset > 0 &&
      peHeaderOffset < read.size - static_cast<std::int64_t>(kPeHeaderCopySize)) {
    std::size_t got = 0;
    if (!platform::ReadFullyAt(read.file, peHeaderOffset, header.data(), header.size(), &got).ok()) {
      header.fill(0);
    }
  }
  return header;
}

FileKind ScriptKindOverride(std::string_view upperExtension, FileKind kind) {
  for (const ScriptExtension& script : kScriptExtensions) {
    if (script.extension == upperExtension) return script.kind;
  }
  return kind;
}

// A file left unread: all three samples are zeros.
Classification Unread(SampleBuffers& samples, ReadState state, int errorCode = 0) {
  samples.Clear();
  return Classification{FileKind::Data, state, errorCode};
}

// The header kind and the entry and tail samples. Returns nothing for a DOS
// executable whose entry point lies too near the end: it stays a DOS
// executable, with no override, and zeros in both.
std::optional<FileKind> ClassifyByHeader(const ReadFile& read, SampleBuffers& samples) {
  if (!StartsWithMz(samples.startSample) || read.size < kMinExecutableSize) {
    EndSampleAt(samples.entrySample, samples.entryExtent, 0);
    if (read.size < kSampleLength) {
      CopySample(samples.startSample, samples.startExtent, samples.tailSample, samples.tailExtent);
    } else {
      FillTailSample(read, samples);
    }
    return FileKind::Plain;
  }
  const std::int64_t peHeaderOffset = Le32Signed(samples.startSample.data() + kPeHeaderOffsetField);
  const PeHeaderCopy peHeader = ReadPeHeader(read, peHeaderOffset);
  FileKind kind = FileKind::PeExecutable;
  std::optional<std::int64_t> entryOffset;
  if (peHeader[0] == 'P' && peHeader[1] == 'E') {
    entryOffset = PeEntryOffset(read.file, peHeaderOffset, peHeader);
  } else {
    kind = FileKind::DosExecutable;
    entryOffset = DosEntryOffset(samples.startSample);
    if (*entryOffset > read.size - kDosEntryMargin) {
      EndSampleAt(samples.entrySample, samples.entryExtent, 0);
      EndSampleAt(samples.tailSample, samples.tailExtent, 0);
      return std::nullopt;
    }
  }
  FillEntrySample(read, entryOffset, samples);
  FillTailSample(read, samples);
  return kind;
}

}  // namespace

Classification ClassifyOpenFile(platform::File& file, std::string_view name,
                                std::string_view separators, SampleBuffers& samples,
                                bool allFiles) {
  // Each sample is written whole below, with zeros where the file gives no
  // bytes, so that nothing of the file before stays (see the extents of
  // SampleBuffers).
  ExtensionBuffer extensionBuffer;
  const std::string_view extension = UpperExtensionOf(name, separators, extensionBuffer);
  platform::Status status;
  std::int64_t size = 0;
  std::size_t got = 0;
  if (!allFiles && IsNoScanExtension(extension)) return Unread(samples, ReadState::kNoScan);
  if (status = file.Size(&size); !status.ok()) {
    return Unread(samples, ReadState::kReadFailed, status.code);
  }
  if (size == 0) return Unread(samples, ReadState::kEmpty);
  if (status = ReadStartSample(file, size, samples, &got); !status.ok()) {
    return Unread(samples, ReadState::kReadFailed, status.code);
  }
  Classification result;
  if (const auto headerKind = ClassifyByHeader(ReadFile{file, size, got}, samples)) {
    result.kind = ScriptKindOverride(extension, *headerKind);
    if (HasDataSignature(samples.startSample)) result.kind = FileKind::Data;
  } else {
    result.kind = FileKind::DosExecutable;
  }
  return result;
}

}  // namespace zorv::engine
