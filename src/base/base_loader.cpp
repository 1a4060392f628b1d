#include "base/base_loader.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "base/base_control.h"
#include "base/base_file_decoder.h"
#include "base/base_file_layout.h"
#include "base/virus_record.h"

namespace zorv::base {
namespace {

using platform::Status;

// The decoded file is read back in blocks this large: a base of 100 MB in a
// hundred reads.
constexpr std::size_t kReadBlockSize = std::size_t{1} << 20;
// Only ordinary files are base files: read-only and archive ones count,
// hidden and system files and directories do not.
constexpr std::uint32_t kNotABaseFile = platform::kAttrHidden | platform::kAttrSystem |
                                        platform::kAttrVolumeLabel | platform::kAttrDirectory;

// What every step of loading works with.
struct Loading {
  platform::Platform& platform;
  const BaseLoadOptions& options;
  BaseLoadServices& services;
  BaseLoadResult& result;
};

bool NextBaseFile(platform::DirSearch& search, platform::DirEntry* entry) {
  while (search.Next(entry)) {
    if ((entry->attributes & kNotABaseFile) == 0) return true;
  }
  return false;
}

void RemoveTempFile(const Loading& loading) {
  loading.services.DeleteFileForced(kBaseTempFileName);
  loading.platform.process().RemoveOnInterrupt("");
}

// Appends the whole decoded file, a trailing partial record included, to the
// base in memory, reading it from its start through the handle that wrote
// it, in blocks of kReadBlockSize. The room is reserved from the file's own
// size, which the decoder's output bounds, never from the length the base
// file states; when the size cannot be had, the base grows as it is read.
// The file is closed when this returns.
std::optional<BaseLoadFailure> AppendDecoded(const Loading& loading,
                                             std::unique_ptr<platform::File> file) {
  auto fail = [](int code, std::string_view operation) {
    return BaseLoadFailure::IoError(code, operation, kBaseTempFileName);
  };
  std::int64_t size = 0;
  if (file->Size(&size).ok() && size > 0) {
    loading.result.records.Reserve(static_cast<std::size_t>(size));
  }
  Status status = file->Seek(0);
  if (!status.ok()) return fail(status.code, "seek");
  std::vector<std::uint8_t> buffer(kReadBlockSize);
  std::size_t got = 0;
  do {
    status = file->Read(buffer.data(), buffer.size(), &got);
    if (!status.ok()) return fail(status.code, "read");
    loading.result.records.Append(buffer.data(), got);
  } while (got > 0);
  status = file->Close();
  if (!status.ok()) return fail(status.code, "close");
  return std::nullopt;
}

// One line per name on the console; a line feed inside a name becomes a line
// end, since console text never carries one.
void WriteNameLine(platform::Console& p, std::string_view name) {
  for (std::size_t feed = name.find('\n'); feed != std::string_view::npos; feed = name.find('\n')) {
    p.Write(name.substr(0, feed));
    p.EndLine();
    name.remove_prefix(feed + 1);
  }
  p.Write(name);
  p.EndLine();
}

// Counts the whole records appended from `start` on and, with the virus
// list, reports and shows their names followed by one empty line (the name
// of the failed read past the last record). Each line goes to the report
// before the console, so a console line is never missing from the report.
void CountRecords(const Loading& loading, std::size_t start) {
  const VirusBase& records = loading.result.records;
  const std::size_t count = (records.size() - start) / kRecordSize;
  if (loading.options.virusList) {
    for (std::size_t i = 0; i < count; ++i) {
      const std::string name =
          VirusRecord::Decode(records.data() + start + i * kRecordSize).NameText();
      loading.services.WriteReportLine(name);
      WriteNameLine(loading.platform.console(), name);
    }
    loading.services.WriteReportLine("");
    loading.platform.console().EndLine();
  }
  loading.result.recordCount += static_cast<std::int32_t>(count);
}

std::optional<BaseLoadFailure> LoadBaseFile(const Loading& loading, std::string_view name) {
  loading.platform.process().RemoveOnInterrupt(kBaseTempFileName);
  std::unique_ptr<platform::File> decoded;
  if (auto failure = DecodeBaseFile(loading.platform, loading.services, name, kBaseTempFileName,
                                    &decoded)) {
    loading.platform.process().RemoveOnInterrupt("");  // the decoder has removed the file
    return failure;
  }
  const std::size_t start = loading.result.records.size();
  const std::optional<BaseLoadFailure> appended = AppendDecoded(loading, std::move(decoded));
  RemoveTempFile(loading);
  if (appended) return appended;
  CountRecords(loading, start);
  return CheckBaseControl(loading.platform, &loading.result.updateText,
                          &loading.result.updateTag);
}

}  // namespace

BaseLoadResult LoadVirusBase(platform::Platform& platform, const BaseLoadOptions& options,
                             BaseLoadServices& services) {
  BaseLoadResult result;
  const Loading loading{platform, options, services, result};
  auto search = platform.files().FindFirst(kBaseFilePattern);
  platform::DirEntry entry;
  if (!search || !NextBaseFile(*search, &entry)) {
    result.recordCount = -1;
    return result;
  }
  // Held until the last base file's control check is done, so that no
  // other run touches the temporary file meanwhile.
  Status status;
  const std::unique_ptr<platform::FolderLock> turn =
      platform.files().LockFolder(kBaseFolder, kBaseLockWaitMs, &status);
  if (!turn) {
    result.failure = BaseLoadFailure::IoError(status.code, "lock", kBaseFolder);
    return result;
  }
  do {
    result.failure = LoadBaseFile(loading, entry.name);
  } while (!result.failure && NextBaseFile(*search, &entry));
  return result;
}

}  // namespace zorv::base
