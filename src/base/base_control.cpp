#include "base/base_control.h"

#include <array>
#include <cstdint>

#include "app/run_services.h"
#include "base/base_date.h"
#include "base/control_record.h"
#include "base/digest_text.h"
#include "base/sha1.h"

namespace zorv::base {
namespace {

using platform::Access;
using platform::Share;
using platform::Status;

constexpr std::size_t kDigestBlockSize = 4096;
constexpr int kAgeWarningPauseMs = 2000;

void CloseOrFail(app::RunContext& run, platform::File& file, std::string_view name) {
  const Status closed = file.Close();
  if (!closed.ok()) app::RuntimeError(run, closed.code, "close", name);
}

ControlRecordBytes ReadControlRecord(app::RunContext& run) {
  Status status;
  auto file = run.platform.OpenExisting(kControlFileName, Access::kRead, Share::kNone, &status);
  if (!file) app::FinishRun(run, app::kExitBaseCorrupted);
  ControlRecordBytes bytes{};
  std::size_t got = 0;
  status = file->Read(bytes.data(), bytes.size(), &got);
  if (!status.ok()) app::RuntimeError(run, status.code, "read", kControlFileName);
  if (got < bytes.size()) app::RuntimeError(run, app::kShortRead, "read", kControlFileName);
  CloseOrFail(run, *file, kControlFileName);
  return bytes;
}

void WarnOutdatedBase(platform::Platform& p) {
  p.EndLine();
  p.Write("\a*** Antivirus base is outdate *** ");
  p.EndLine();
  p.EndLine();
  p.Write("Please update your base on ");
  p.Write(kBaseUpdateAddress);
  p.Write(" ");
  p.EndLine();
  p.EndLine();
  p.Sleep(kAgeWarningPauseMs);
}

}  // namespace

std::string DigestFileText(app::RunContext& run, std::string_view name) {
  Status status;
  auto file = run.platform.OpenExisting(name, Access::kRead, Share::kNone, &status);
  if (!file) app::RuntimeError(run, status.code, "open", name);
  Sha1 sha;
  std::array<std::uint8_t, kDigestBlockSize> block{};
  std::size_t got = 0;
  do {
    status = file->Read(block.data(), block.size(), &got);
    if (!status.ok()) app::RuntimeError(run, status.code, "read", name);
    sha.Update({block.data(), got});
  } while (got == block.size());
  CloseOrFail(run, *file, name);
  return DigestText(sha.Finish());
}

void CheckBaseControl(app::RunContext& run) {
  const BaseControlRecord control = BaseControlRecord::Decode(ReadControlRecord(run));
  if (DigestFileText(run, kMainBaseFileName) != control.digestText) {
    app::FinishRun(run, app::kExitBaseCorrupted);
  }
  run.updateText = control.updateText;
  run.updateTag = control.updateTag;

  const platform::LocalTime now = run.platform.Now();
  const BaseDate today{static_cast<std::uint16_t>(now.year), static_cast<std::uint16_t>(now.month),
                       static_cast<std::uint16_t>(now.day)};
  if (BaseAgeDays(today, control.baseDate) >= kMaxBaseAgeDays) WarnOutdatedBase(run.platform);
}

}  // namespace zorv::base
