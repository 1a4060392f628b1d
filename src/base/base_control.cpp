/*
 * Compares the digest of the main base file with the one stored in the control record, then judges
 * the age of the base from the record's date. The record is read first because it supplies both
 * the expected digest and the date. Each step hands back a failure or nothing, and the first
 * failure ends the check before the caller's strings are touched. The loader calls this after each
 * base file, so with two base files the main one is digested twice and an age warning appears
 * twice.
 */
#include "base/base_control.h"

#include <array>
#include <cstdint>
#include <vector>

#include "base/base_date.h"
#include "base/control_record.h"
#include "base/digest_text.h"
#include "base/sha1.h"
#include "common/io_error_codes.h"

namespace zorv::base {
namespace {

using platform::Access;
using platform::Share;
using platform::Status;

// The main base file is read for its digest in blocks this large: a base of
// 45 MB in 45 reads.
constexpr std::size_t kDigestBlockSize = std::size_t{1} << 20;
constexpr int kAgeWarningPauseMs = 2000;

// Closing explicitly, instead of leaving it to the destructor, lets a close error reach the caller
// as a failure.
std::optional<BaseLoadFailure> Close(platform::File& file, std::string_view name) {
  const Status closed = file.Close();
  if (!closed.ok()) return BaseLoadFailure::IoError(closed.code, "close", name);
  return std::nullopt;
}

std::optional<BaseLoadFailure> ReadControlRecord(platform::Platform& platform,
                                                 ControlRecordBytes* bytes) {
  Status status;
  auto file = platform.files().OpenExisting(kControlFileName, Access::kRead, Share::kNone, &status);
  // The status code is dropped here: a control file that won't open counts as a damaged base,
  // while later read errors keep their code.
  if (!file) return BaseLoadFailure::Corrupted();
  std::size_t got = 0;
  status = file->Read(bytes->data(), bytes->size(), &got);
  if (!status.ok()) return BaseLoadFailure::IoError(status.code, "read", kControlFileName);
  if (got < bytes->size()) return BaseLoadFailure::IoError(common::kShortRead, "read", kControlFileName);
  return Close(*file, kControlFileName);
}

void WarnOutdatedBase(platform::Platform& p) {
  p.console().EndLine();
  p.console().Write("\a*** Antivirus base is outdate *** ");
  p.console().EndLine();
  p.console().EndLine();
  p.console().Write("Please update your base on ");
  p.console().Write(kBaseUpdateAddress);
  p.console().Write(" ");
  p.console().EndLine();
  p.console().EndLine();
  p.process().Sleep(kAgeWarningPauseMs);
}

}  // namespace

std::optional<BaseLoadFailure> DigestFileText(platform::Platform& platform, std::string_view name,
                                              std::string* text) {
  Status status;
  auto file = platform.files().OpenExisting(name, Access::kRead, Share::kNone, &status);
  if (!file) return BaseLoadFailure::IoError(status.code, "open", name);
  Sha1 sha;
  std::vector<std::uint8_t> block(kDigestBlockSize);
  std::size_t got = 0;
  // A file of exactly 2 MB takes three reads: two full blocks, then one of 0 bytes that ends the
  // loop and leaves the digest unchanged.
  do {
    status = file->Read(block.data(), block.size(), &got);
    if (!status.ok()) return BaseLoadFailure::IoError(status.code, "read", name);
    sha.Update({block.data(), got});
  } while (got == block.size());
  if (auto failure = Close(*file, name)) return failure;
  *text = DigestText(sha.Finish());
  return std::nullopt;
}

std::optional<BaseLoadFailure> CheckBaseControl(platform::Platform& platform,
                                                std::string* updateText, std::string* updateTag) {
  ControlRecordBytes bytes{};
  if (auto failure = ReadControlRecord(platform, &bytes)) return failure;
  const BaseControlRecord control = BaseControlRecord::Decode(bytes);
  std::string digest;
  if (auto failure = DigestFileText(platform, kMainBaseFileName, &digest)) return failure;
  // The comparison is exact, so the stored text must be upper-case hexadecimal as DigestText
  // writes it.
  if (digest != control.digestText) return BaseLoadFailure::Corrupted();
  *updateText = control.updateText;
  *updateTag = control.updateTag;

  const platform::LocalTime now = platform.process().Now();
  const BaseDate today{static_cast<std::uint16_t>(now.year), static_cast<std::uint16_t>(now.month),
                       static_cast<std::uint16_t>(now.day)};
  // A base dated 1 March warns on 31 March (30 days) but not on 30 March (29). The warning only
  // delays the run; the check still succeeds.
  if (BaseAgeDays(today, control.baseDate) >= kMaxBaseAgeDays) WarnOutdatedBase(platform);
  return std::nullopt;
}

}  // namespace zorv::base
