// Fuzz target: arbitrary file contents and names through ClassifyFile and
// ScanFile, against a base made of the input's own bytes.
//
// Input: byte 0 picks the extension (low bits) and the settings (high bits);
// everything after byte 0 is the file's content. The base holds up to three
// raw 98-byte records cut from the content, then, for every kind, a record
// that matches a file starting with this content. Every answer must be one of
// the texts the engine can return.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/scan_engine.h"
#include "engine/sample_buffers.h"
#include "../heuristics/fuzz_folder.h"
#include "record_builder.h"
#include "scan_named.h"

namespace {

using zorv::engine::ScanSettings;

constexpr std::string_view kExtensions[] = {
    ".exe", ".com", ".bat", ".CMD", ".vbs", ".V-S", ".ini", ".in_",
    ".zip", ".gif", ".txt", "",     ".I-I", ".BaT", ".md*", ".log",
};

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool IsEngineText(std::string_view text) {
  for (std::string_view exact : {"", " : no scan", "0 size", " - I/O error", " : suspicion COM.Virus",
                                 ": suspicion VBS.Virus", ": suspicion I-Worm.VBS.Virus",
                                 ": suspicion mIRC.Worm", ": suspicion BAT.Trojan",
                                 ": suspicion BAT.Virus",
                                 ": suspicion BAT.Virus (ARJ implemented)"}) {
    if (text == exact) return true;
  }
  // A record's verdict: a prefix and at most 94 name bytes.
  return (StartsWith(text, ": infected ") && text.size() <= 11 + 94) ||
         (StartsWith(text, ": suspicion ") && text.size() <= 12 + 94);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static zorv::fuzzing::FuzzFolder folder;
  static zorv::engine::ScanEngine engine(folder.platform());
  if (size == 0) return 0;
  const std::uint8_t selector = data[0];
  const std::string_view content(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string path =
      folder.WriteInput("input" + std::string(kExtensions[selector & 0x0F]), content);

  zorv::base::VirusBase base;
  const std::size_t records = std::min<std::size_t>(3, content.size() / zorv::base::kRecordSize);
  base.Append(reinterpret_cast<const std::uint8_t*>(content.data()),
              records * zorv::base::kRecordSize);
  std::int32_t recordCount = static_cast<std::int32_t>(records);
  static zorv::engine::Sample start;
  start = {};
  std::copy_n(content.begin(), std::min(content.size(), start.size()), start.begin());
  if (content.size() >= 40 && start[29] != 0 && start[39] != 0) {
    using zorv::engine::FileKind;
    for (const FileKind kind : {FileKind::Plain, FileKind::DosExecutable, FileKind::PeExecutable,
                                FileKind::BatchScript, FileKind::VbsScript, FileKind::IniScript,
                                FileKind::Data}) {
      zorv::engine::testing::AppendRecord(
          base, zorv::engine::testing::RecordMatching(start, kind, zorv::base::SampleSelector::kStart,
                                                      10, 20, 30, 10, "Fuzz.Match"));
      ++recordCount;
    }
  }
  ScanSettings settings;
  settings.allFiles = (selector & 0x10) == 0;
  settings.maxHeuristic = (selector & 0x20) != 0;
  if (selector & 0x40) recordCount = -1;

  const std::string verdict = VerdictText(zorv::engine::testing::ScanNamed(engine, base, recordCount, path, settings).result);
  if (!IsEngineText(verdict)) {
    std::fprintf(stderr, "unexpected verdict text: \"%s\"\n", verdict.c_str());
    std::abort();
  }
  return 0;
}
