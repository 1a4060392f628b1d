#include "base/base_loader.h"

#include <array>
#include <cstdint>

#include "app/run_services.h"
#include "base/base_control.h"
#include "base/base_file_decoder.h"
#include "base/base_file_layout.h"
#include "base/virus_record.h"

namespace zorv::base {
namespace {

using platform::Access;
using platform::Share;
using platform::Status;

constexpr std::size_t kReadBufferSize = 4096;
// Only ordinary files are base files: read-only and archive ones count,
// hidden and system files and directories do not.
constexpr std::uint32_t kNotABaseFile = platform::kAttrHidden | platform::kAttrSystem |
                                        platform::kAttrVolumeLabel | platform::kAttrDirectory;

bool NextBaseFile(platform::DirSearch& search, platform::DirEntry* entry) {
  while (search.Next(entry)) {
    if ((entry->attributes & kNotABaseFile) == 0) return true;
  }
  return false;
}

void RemoveTempFile(app::RunContext& run) {
  app::DeleteFileForced(run, kBaseTempFileName, 0);
  run.platform.RemoveOnInterrupt("");
}

// Appends the whole decoded file, a trailing partial record included, to the
// base in memory, reading it in blocks of kReadBufferSize.
void AppendTempFile(app::RunContext& run) {
  auto fail = [&run](int code, std::string_view operation) {
    RemoveTempFile(run);
    app::RuntimeError(run, code, operation, kBaseTempFileName);
  };
  Status status;
  auto file = run.platform.OpenExisting(kBaseTempFileName, Access::kRead, Share::kReadWrite, &status);
  if (!file) fail(status.code, "open");
  std::array<std::uint8_t, kReadBufferSize> buffer{};
  std::size_t got = 0;
  do {
    status = file->Read(buffer.data(), buffer.size(), &got);
    if (!status.ok()) fail(status.code, "read");
    run.virusBase.Append(buffer.data(), got);
  } while (got > 0);
  status = file->Close();
  if (!status.ok()) fail(status.code, "close");
}

// One line per name on the console; a line feed inside a name becomes a line
// end, since console text never carries one.
void WriteNameLine(platform::Platform& p, std::string_view name) {
  for (std::size_t feed = name.find('\n'); feed != std::string_view::npos; feed = name.find('\n')) {
    p.Write(name.substr(0, feed));
    p.EndLine();
    name.remove_prefix(feed + 1);
  }
  p.Write(name);
  p.EndLine();
}

// Counts the whole records appended from `start` on and, with the virus
// list, shows and reports their names followed by one empty line (the name
// of the failed read past the last record).
void CountRecords(app::RunContext& run, std::size_t start) {
  const std::size_t records = (run.virusBase.size() - start) / kRecordSize;
  if (run.options.virusList) {
    for (std::size_t i = 0; i < records; ++i) {
      const VirusRecord record = VirusRecord::Decode(run.virusBase.data() + start + i * kRecordSize);
      WriteNameLine(run.platform, record.name);
      app::WriteReportLine(run, record.name);
    }
    run.platform.EndLine();
    app::WriteReportLine(run, "");
  }
  run.recordCount += static_cast<std::int32_t>(records);
}

void LoadBaseFile(app::RunContext& run, std::string_view name) {
  run.platform.RemoveOnInterrupt(kBaseTempFileName);
  if (DecodeBaseFile(run, name, kBaseTempFileName) == BaseFileOutcome::kStreamTooShort) {
    run.platform.RemoveOnInterrupt("");
    app::FinishRun(run, app::kExitBaseCorrupted);
  }
  const std::size_t start = run.virusBase.size();
  AppendTempFile(run);
  RemoveTempFile(run);
  CountRecords(run, start);
  CheckBaseControl(run);
}

}  // namespace

void LoadVirusBase(app::RunContext& run) {
  auto search = run.platform.FindFirst(kBaseFilePattern);
  platform::DirEntry entry;
  if (!search || !NextBaseFile(*search, &entry)) {
    run.recordCount = -1;
    return;
  }
  do {
    LoadBaseFile(run, entry.name);
  } while (NextBaseFile(*search, &entry));
}

}  // namespace zorv::base
