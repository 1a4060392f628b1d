// Base files for tests, made with the base builder's own code, and a
// scratch folder that is the current directory while a test runs (the loader
// reads its base from there).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/base_date.h"
#include "base/base_image.h"
#include "base/virus_record.h"
#include "engine/file_kind.h"

namespace zorv::base {

// A well-formed record named `name`, for DOS executables.
inline RecordBytes NamedRecord(const std::string& name) {
  const VirusRecord record{.kind = engine::KindByte(engine::FileKind::DosExecutable),
                           .name = RecordName(name), .length1 = 24, .check1 = 0x4E,
                           .length2 = 4, .check2 = 0x3D};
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

class ScratchFolder {
 public:
  ScratchFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = std::filesystem::temp_directory_path() /
            ("zorv-base-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" +
             std::to_string(std::random_device{}()));
    std::filesystem::create_directories(path_);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~ScratchFolder() {
    std::filesystem::current_path(previous_);
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

  void Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    std::ofstream(path_ / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  [[nodiscard]] std::vector<std::uint8_t> Read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  [[nodiscard]] bool Exists(const std::string& name) const {
    return std::filesystem::exists(std::filesystem::symlink_status(path_ / name));
  }

  // Writes a base file `name` with `content`; for the main base file also the
  // control file with its digest, the texts and `date`.
  void WriteBase(const std::string& name, const std::vector<std::uint8_t>& content,
                 const BaseDate& date, const std::string& updateText = "Dec 2000",
                 const std::string& updateTag = "1.0") const {
    const BaseHeader header{updateText, updateTag, date};
    std::vector<std::uint8_t> file;
    std::string error;
    ASSERT_TRUE(MakeBaseFile(content, header, &file, &error)) << error;
    Write(name, file);
    if (name == "zorv.avb") {
      const auto control = MakeControlRecord(file, header);
      Write("zorv.klb", std::vector<std::uint8_t>(control.begin(), control.end()));
    }
  }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

}  // namespace zorv::base
