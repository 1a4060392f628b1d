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

// Reads up to a sample's length at `offset` into `sample`. Positions past the
// bytes delivered keep what they held. False when the seek or read failed.
bool ReadSampleAt(platform::File& file, std::int64_t offset, Sample& sample) {
  std::size_t got = 0;
  return file.Seek(offset).ok() && platform::ReadFully(file, sample.data(), kSampleSize, &got).ok();
}

// The entry sample: the start sample, overwritten from its first byte by
// what the file holds at the entry offset (nothing past the end of the file).
void FillEntrySample(platform::File& file, std::optional<std::int64_t> entryOffset,
                     SampleBuffers& samples) {
  samples.entrySample = samples.startSample;
  if (entryOffset && !ReadSampleAt(file, *entryOffset, samples.entrySample)) {
    samples.entrySample = samples.startSample;
  }
}

// The last sample-length bytes of a file at least that long.
void FillTailSample(platform::File& file, std::int64_t size, SampleBuffers& samples) {
  if (size < kSampleLength) return;
  if (!ReadSampleAt(file, size - kSampleLength, samples.tailSample)) samples.tailSample.fill(0);
}

// The 200 bytes at the PE header offset, or zeros when the offset lies
// outside (0, size - 200) or the bytes cannot be read.
PeHeaderCopy ReadPeHeader(platform::File& file, std::int64_t peHeaderOffset, std::int64_t size) {
  PeHeaderCopy header{};
  if (peHeaderOffset > 0 && peHeaderOffset < size - static_cast<std::int64_t>(kPeHeaderCopySize)) {
    std::size_t got = 0;
    if (!file.Seek(peHeaderOffset).ok() ||
        !platform::ReadFully(file, header.data(), header.size(), &got).ok()) {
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

Classification Unread(ReadState state, int errorCode = 0) {
  return Classification{FileKind::Data, state, errorCode};
}

// The header kind and the entry and tail samples. Returns nothing for a DOS
// executable whose entry point lies too near the end: it stays a DOS
// executable, with no override.
std::optional<FileKind> ClassifyByHeader(platform::File& file, std::int64_t size,
                                         SampleBuffers& samples) {
  if (!StartsWithMz(samples.startSample) || size < kMinExecutableSize) {
    if (size < kSampleLength) {
      samples.tailSample = samples.startSample;
    } else {
      FillTailSample(file, size, samples);
    }
    return FileKind::Plain;
  }
  const std::int64_t peHeaderOffset = Le32Signed(samples.startSample.data() + kPeHeaderOffsetField);
  const PeHeaderCopy peHeader = ReadPeHeader(file, peHeaderOffset, size);
  FileKind kind = FileKind::PeExecutable;
  std::optional<std::int64_t> entryOffset;
  if (peHeader[0] == 'P' && peHeader[1] == 'E') {
    entryOffset = PeEntryOffset(file, peHeaderOffset, peHeader);
  } else {
    kind = FileKind::DosExecutable;
    entryOffset = DosEntryOffset(samples.startSample);
    if (*entryOffset > size - kDosEntryMargin) return std::nullopt;
  }
  FillEntrySample(file, entryOffset, samples);
  FillTailSample(file, size, samples);
  return kind;
}

}  // namespace

Classification ClassifyFile(platform::Platform& platform, SampleBuffers& samples,
                            platform::WalkedName walked, bool allFiles) {
  samples.Clear();
  platform::Status status;
  auto file = platform.OpenInTree(walked.name, walked.trustedPrefix, &status);
  if (!file) return Unread(ReadState::kOpenFailed, status.code);

  ExtensionBuffer extensionBuffer;
  const std::string_view extension =
      UpperExtensionOf(walked.name, platform.Separators(), extensionBuffer);
  Classification result;
  std::int64_t size = 0;
  std::size_t got = 0;
  if (!allFiles && IsNoScanExtension(extension)) {
    result = Unread(ReadState::kNoScan);
  } else if (status = file->Size(&size); !status.ok()) {
    result = Unread(ReadState::kReadFailed, status.code);
  } else if (size == 0) {
    result = Unread(ReadState::kEmpty);
  } else if (status = platform::ReadFully(*file, samples.startSample.data(), kSampleSize, &got);
             !status.ok()) {
    samples.startSample.fill(0);
    result = Unread(ReadState::kReadFailed, status.code);
  } else if (const auto headerKind = ClassifyByHeader(*file, size, samples)) {
    result.kind = ScriptKindOverride(extension, *headerKind);
    if (HasDataSignature(samples.startSample)) result.kind = FileKind::Data;
  } else {
    result.kind = FileKind::DosExecutable;
  }
  // Only read from, so a failing close changes nothing of what was read.
  (void)file->Close();
  return result;
}

}  // namespace zorv::engine
