/*
 * Writes a reproducible tree of test files and reuses it when its stamp still fits. A single
 * seeded random source is drawn on in a fixed order for each file, first its kind, then its size,
 * then its bytes, so the same seed and file count give the same tree. Adding, removing or
 * reordering a draw changes the files that follow it, which calls for a higher kTreeVersion. The
 * stamp is removed before the old tree and written after the last file, so an interrupted build is
 * not taken for a complete one.
 */
#include "compare/corpus_tree.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

#include "common/little_endian.h"
#include "compare/random_source.h"
#include "compare/text_file.h"

namespace zorv::bench {
namespace {

namespace fs = std::filesystem;

// Part of the stamp, so another seed makes an existing tree be built again.
constexpr std::uint64_t kTreeSeed = 20261222;
// Raised whenever the content of the tree changes, so that an old tree is
// made again.
constexpr int kTreeVersion = 1;
// With 50 files to a folder and 50 folders to a group, one group directory holds 2500 files.
constexpr std::size_t kFilesPerFolder = 50;
constexpr std::size_t kFoldersPerGroup = 50;

enum class Content { kCom, kDosExe, kPeExe, kBatch, kVbs, kIni, kGif, kRandom, kText };

struct FileRecipe {
  std::string_view extension;
  Content content;
  unsigned weight;  // share of the tree in percent
};

// What the tree holds; the weights add up to 100.
constexpr std::array kRecipes{
    FileRecipe{".com", Content::kCom, 12},    FileRecipe{".exe", Content::kDosExe, 9},
    FileRecipe{".exe", Content::kPeExe, 9},   FileRecipe{".dll", Content::kPeExe, 7},
    FileRecipe{".bat", Content::kBatch, 6},   FileRecipe{".vbs", Content::kVbs, 6},
    FileRecipe{".ini", Content::kIni, 5},     FileRecipe{".gif", Content::kGif, 6},
    FileRecipe{".dat", Content::kRandom, 10}, FileRecipe{".zip", Content::kRandom, 5},
    FileRecipe{".txt", Content::kText, 15},   FileRecipe{".htm", Content::kText, 10},
};

// Walks the weights as adjoining slices of 0 to 99. A roll of 15 passes .com (12), leaving 3,
// which falls within the 9 of the first .exe recipe. As long as the weights add up to 100, the
// return after the loop is not reached.
const FileRecipe& PickRecipe(RandomSource& random) {
  std::uint32_t roll = random.Below(100);
  for (const FileRecipe& recipe : kRecipes) {
    if (roll < recipe.weight) return recipe;
    roll -= recipe.weight;
  }
  return kRecipes.back();
}

// 65% small (64 bytes to 10 KB, spread evenly over the powers of two), 25%
// between 10 and 20 KB, 10% between 20 and 64 KB.
std::size_t PickSize(RandomSource& random) {
  // The first roll picks the size class, the next draws pick within it. An octave of 3, for
  // example, gives low = 512 and a size from 512 up to 1024 bytes.
  const std::uint32_t roll = random.Below(100);
  if (roll < 65) {
    const std::uint32_t octave = random.Below(7);  // 64 << 0 .. 64 << 6, up to 8 KB
    const std::uint32_t low = 64u << octave;
    return std::min<std::size_t>(random.Between(low, 2 * low), 10240);
  }
  if (roll < 90) return random.Between(10241, 20480);
  return random.Between(20481, 65536);
}

// Stores `value` with its low byte first. There is no bounds check, so the callers enlarge the
// buffer to cover their headers beforehand.
void PutLe(std::vector<std::uint8_t>& bytes, std::size_t offset, std::size_t width,
           std::uint32_t value) {
  common::PutLe(bytes.data() + offset, width, value);
}

// A DOS program: an MZ header without a PE header offset, its entry point
// inside the file.
void ShapeDosExe(std::vector<std::uint8_t>& bytes, RandomSource& random) {
  // The header fields reach up to byte 63, and the subtraction of 48 below must not wrap around.
  if (bytes.size() < 64) bytes.resize(64);
  bytes[0] = 'M';
  bytes[1] = 'Z';
  PutLe(bytes, 8, 2, 2);  // header of two paragraphs
  // The entry point counts from the end of the 32-byte header. Keeping it under size - 48 leaves
  // at least 16 bytes of the file behind it.
  const std::uint32_t entry = random.Below(static_cast<std::uint32_t>(bytes.size() - 48));
  // Split into segment and offset, an entry of 1000 becomes CS 62 and IP 8, since 62 * 16 + 8 =
  // 1000.
  PutLe(bytes, 20, 2, entry % 16);  // IP
  PutLe(bytes, 22, 2, entry / 16);  // CS
  PutLe(bytes, 60, 4, 0);
}

// A 32-bit Windows program: MZ, a PE header at 64 and one code section that
// holds the entry point.
void ShapePeExe(std::vector<std::uint8_t>& bytes, RandomSource& random) {
  constexpr std::uint32_t kPeOffset = 64;
  constexpr std::uint32_t kOptionalHeaderSize = 224;
  constexpr std::uint32_t kRawStart = 0x400;
  constexpr std::uint32_t kVirtualStart = 0x1000;
  // Makes room for the headers and at least 64 bytes of code, so a smaller picked size grows to
  // 1088 bytes.
  if (bytes.size() < kRawStart + 64) bytes.resize(kRawStart + 64);
  // Clears the random bytes in the header area, so that fields not set below read as zero instead
  // of noise. The code after 0x400 stays random.
  std::fill(bytes.begin(), bytes.begin() + kRawStart, 0);
  bytes[0] = 'M';
  bytes[1] = 'Z';
  PutLe(bytes, 60, 4, kPeOffset);
  bytes[kPeOffset] = 'P';
  bytes[kPeOffset + 1] = 'E';
  PutLe(bytes, kPeOffset + 4, 2, 0x14C);  // i386
  PutLe(bytes, kPeOffset + 6, 2, 1);      // one section
  PutLe(bytes, kPeOffset + 20, 2, kOptionalHeaderSize);
  const auto codeSize = static_cast<std::uint32_t>(bytes.size()) - kRawStart;
  // The entry point is an address in memory: 0x1000 plus an offset below the code size. The
  // section maps that offset to the same distance after 0x400 in the file.
  PutLe(bytes, kPeOffset + 40, 4, kVirtualStart + random.Below(codeSize));
  // The section table follows the 4-byte signature, the 20-byte file header and the optional
  // header: 64 + 24 + 224 = 312.
  const std::size_t section = kPeOffset + 24 + kOptionalHeaderSize;
  std::memcpy(bytes.data() + section, ".text", 5);
  PutLe(bytes, section + 8, 4, codeSize);
  PutLe(bytes, section + 12, 4, kVirtualStart);
  PutLe(bytes, section + 16, 4, codeSize);
  PutLe(bytes, section + 20, 4, kRawStart);
}

// Lines of harmless script or text, repeated with varying words up to the size.
void FillWithLines(std::vector<std::uint8_t>& bytes, Content content, RandomSource& random) {
  static constexpr std::array<std::string_view, 12> kWords{"alpha",  "report", "value",  "window",
                                                           "number", "status", "folder", "result",
                                                           "count",  "total",  "record", "option"};
  std::string text;
  if (content == Content::kBatch) text = "@echo off\r\n";
  if (content == Content::kIni) text = "[settings]\r\n";
  // Whole lines are added until the text covers the buffer; the copy at the end then cuts it to
  // the exact size, often in the middle of a line.
  while (text.size() < bytes.size()) {
    const std::string_view a = kWords[random.Below(kWords.size())];
    const std::string_view b = kWords[random.Below(kWords.size())];
    const std::string number = std::to_string(random.Below(100000));
    std::string line;
    switch (content) {
      case Content::kBatch:
        line = "echo " + std::string(a) + " " + std::string(b) + " " + number;
        break;
      case Content::kVbs:
        line = "Dim " + std::string(a) + number + " : " + std::string(a) + number + " = \"" +
               std::string(b) + "\"";
        break;
      case Content::kIni:
        line = std::string(a) + number + "=" + std::string(b);
        break;
      default:
        line = "The " + std::string(a) + " of the " + std::string(b) + " is " + number + ".";
        break;
    }
    text += line + "\r\n";
  }
  std::copy_n(text.begin(), bytes.size(), bytes.begin());
}

// Text kinds are filled line by line and returned early. The others start as random bytes, and
// their headers are laid over these afterwards, so the fill has to come first. A .dll or .exe can
// come out larger than `size`.
std::vector<std::uint8_t> MakeContent(Content content, std::size_t size, RandomSource& random) {
  std::vector<std::uint8_t> bytes(size);
  switch (content) {
    case Content::kBatch:
    case Content::kVbs:
    case Content::kIni:
    case Content::kText:
      FillWithLines(bytes, content, random);
      return bytes;
    default:
      break;
  }
  random.Fill(bytes);
  switch (content) {
    case Content::kCom:
      // The displacement after the opcode stays random, so the jump target varies from file to
      // file.
      bytes[0] = 0xE9;  // a near jump, as COM programs start
      break;
    case Content::kDosExe:
      ShapeDosExe(bytes, random);
      break;
    case Content::kPeExe:
      ShapePeExe(bytes, random);
      break;
    case Content::kGif:
      if (bytes.size() >= 6) std::memcpy(bytes.data(), "GIF89a", 6);
      break;
    default:
      // Random data must not look like a program.
      if (bytes.size() >= 2 && (bytes[0] == 'M' || bytes[0] == 'Z')) bytes[0] = 0;
      break;
  }
  return bytes;
}

bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes,
               std::string* error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  // A partial write counts as a failure. The result of close is checked as well, since some file
  // systems report a write error only there.
  bool ok =
      fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  if (fd >= 0 && ::close(fd) != 0) ok = false;
  if (!ok) *error = "cannot write " + path + ": " + std::strerror(errno);
  return ok;
}

std::string StampText(std::size_t files) {
  std::ostringstream text;
  text << "files " << files << " seed " << kTreeSeed << " version " << kTreeVersion << "\n";
  return text.str();
}

}  // namespace

bool EnsureCorpusTree(const std::string& root, std::size_t files, std::string* error) {
  const std::string stamp = root + ".stamp";
  // The text compared holds the file count, seed and version, so a change in any of them leads to
  // a rebuild.
  if (fs::is_directory(root) && ReadWholeText(stamp) == StampText(files)) return true;
  std::error_code ec;
  fs::remove(stamp, ec);
  fs::remove_all(root, ec);
  RandomSource random(kTreeSeed);
  for (std::size_t i = 0; i < files; ++i) {
    // File 2600 belongs to folder 52, which is g1/f2, and becomes file0 there.
    const std::size_t folder = i / kFilesPerFolder;
    const std::string directory = root + "/g" + std::to_string(folder / kFoldersPerGroup) + "/f" +
                                  std::to_string(folder % kFoldersPerGroup);
    // create_directories also returns false when the directory exists already, so only a set error
    // code means failure.
    if (i % kFilesPerFolder == 0 && !fs::create_directories(directory, ec) && ec) {
      *error = "cannot create " + directory + ": " + ec.message();
      return false;
    }
    const FileRecipe& recipe = PickRecipe(random);
    const std::size_t size = PickSize(random);
    const std::string path =
        directory + "/file" + std::to_string(i % kFilesPerFolder) + std::string(recipe.extension);
    if (!WriteFile(path, MakeContent(recipe.content, size, random), error)) return false;
  }
  std::ofstream(stamp) << StampText(files);
  return true;
}

}  // namespace zorv::bench
