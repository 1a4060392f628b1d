// Base files for tests, made with the base library's own image code and put
// into a memory tree, where the loader finds them relative to the working
// directory.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/base_date.h"
#include "base/base_image.h"
#include "base/virus_record.h"
#include "platform/memory/memory_platform.h"

namespace zorv::base {

// The loader copies records without looking at their kind; 1 is the kind
// byte of DOS executables.
inline constexpr std::uint8_t kDosKindByte = 1;

// A well-formed record named `name`.
inline RecordBytes NamedRecord(const std::string& name) {
  const VirusRecord record{.kind = kDosKindByte, .name = RecordName(name), .length1 = 24,
                           .check1 = 0x4E, .length2 = 4, .check2 = 0x3D};
  return record.Encode();
}

inline std::vector<std::uint8_t> Records(const std::vector<std::string>& names) {
  std::vector<std::uint8_t> content;
  for (const auto& n : names) {
    const RecordBytes r = NamedRecord(n);
    content.insert(content.end(), r.begin(), r.end());
  }
  return content;
}

inline std::string_view AsText(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Makes the base file `name` with `content`; for the main base file also the
// control file with its digest, the texts and `date`.
inline void WriteBase(platform::MemoryPlatform& memory, const std::string& name,
                      const std::vector<std::uint8_t>& content, const BaseDate& date,
                      const std::string& updateText = "Dec 2000",
                      const std::string& updateTag = "1.0") {
  const BaseHeader header{updateText, updateTag, date};
  std::vector<std::uint8_t> file;
  std::string error;
  ASSERT_TRUE(MakeBaseFile(content, header, &file, &error)) << error;
  memory.AddFile(name, AsText(file));
  if (name == "zorv.avb") {
    const ControlRecordBytes control = MakeControlRecord(file, header);
    memory.AddFile("zorv.klb", {reinterpret_cast<const char*>(control.data()), control.size()});
  }
}

}  // namespace zorv::base
