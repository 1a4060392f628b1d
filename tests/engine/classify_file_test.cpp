// Classification: the kind from header, extension and data signature, and
// the three samples each kind of file leaves.
#include "engine/classify_file.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/extension_lists.h"
#include "file_images.h"
#include "platform/memory/memory_platform.h"
#include "platform/testing/fault_platform.h"
#include "scan_named.h"

namespace zorv::engine {
namespace {

using testing::DosImage;
using testing::EntrySampleOf;
using testing::Patterned;
using testing::PeImage;
using testing::PeLayout;
using testing::SampleOf;
using platform::NamingProfile;
using platform::Operation;
namespace memory_error = platform::memory_error;

const Sample kZeros{};

// Classification reads through a fault wrapper over the memory backend,
// which counts the opens and reads and can make them fail.
class ClassifyFileTest : public ::testing::Test {
 protected:
  explicit ClassifyFileTest(NamingProfile profile = NamingProfile::kPosix)
      : memory_(profile), samples_(std::make_unique<SampleBuffers>()) {}

  // The name of `relative` on drive C:.
  static std::string Name(std::string_view relative) { return "C:\\" + std::string(relative); }
  // Makes the file `name` with `content` and returns its full name.
  std::string Write(std::string_view name, std::string_view content) {
    memory_.AddFile(Name(name), content);
    return Name(name);
  }
  Classification Classify(std::string_view name, std::string_view content, bool allFiles = true) {
    return testing::ClassifyNamed(platform_, *samples_, Write(name, content), allFiles);
  }
  FileKind KindOf(std::string_view name, std::string_view content, bool allFiles = true) {
    return Classify(name, content, allFiles).kind;
  }

  void ExpectSamples(const Sample& start, const Sample& entry, const Sample& tail) {
    EXPECT_TRUE(samples_->startSample == start) << "start sample";
    EXPECT_TRUE(samples_->entrySample == entry) << "entry sample";
    EXPECT_TRUE(samples_->tailSample == tail) << "tail sample";
  }

  platform::MemoryPlatform memory_;
  platform::FaultPlatform platform_{memory_};
  std::unique_ptr<SampleBuffers> samples_;
};

// The cases about names, under each naming profile.
class ClassifyNamesTest : public ClassifyFileTest,
                          public ::testing::WithParamInterface<NamingProfile> {
 protected:
  ClassifyNamesTest() : ClassifyFileTest(GetParam()) {}
};

TEST_F(ClassifyFileTest, EmptyFileIsUnreadData) {
  samples_->startSample.fill(0x55);  // left over from an earlier file
  const Classification c = Classify("empty.exe", "");
  EXPECT_EQ(c.kind, FileKind::Data);
  EXPECT_EQ(c.state, ReadState::kEmpty);
  ExpectSamples(kZeros, kZeros, kZeros);
}

// The buffers are reused from file to file: whatever the file before left in
// them, each file gets the samples it gets in fresh buffers, also where a
// read after the first one fails.
TEST_F(ClassifyFileTest, SamplesDoNotDependOnTheFileBefore) {
  const std::vector<std::pair<std::string, std::string>> files = {
      {"big.exe", DosImage(30000, 0x20, 0, 4)},        // three full samples
      {"short.txt", Patterned(100)},                   // start and tail only
      {"long.txt", Patterned(15000, 2)},               // tail read apart from the start
      {"small.exe", DosImage(5000, 0x20, 0, 4)},       // no tail
      {"late.exe", DosImage(5000, 0x20, 0x200, 4)},    // entry past the end: no entry, no tail
      {"pe.exe", PeImage(PeLayout{})},
      {"empty.txt", ""},
  };
  for (const auto& [name, content] : files) Write(name, content);
  for (const bool laterReadsFail : {false, true}) {
    const auto classify = [&](SampleBuffers& samples, const std::string& name) {
      platform_.ClearFaults();
      if (laterReadsFail) platform_.FailAfter(Operation::kRead, 1, memory_error::kIoError);
      const Classification c = testing::ClassifyNamed(platform_, samples, Name(name), true);
      platform_.ClearFaults();
      return c;
    };
    for (const auto& [before, beforeContent] : files) {
      for (const auto& [name, content] : files) {
        SCOPED_TRACE(before + " then " + name + (laterReadsFail ? ", later reads failing" : ""));
        SampleBuffers fresh;
        const Classification alone = classify(fresh, name);
        (void)testing::ClassifyNamed(platform_, *samples_, Name(before), true);
        const Classification after = classify(*samples_, name);
        EXPECT_EQ(after.kind, alone.kind);
        ExpectSamples(fresh.startSample, fresh.entrySample, fresh.tailSample);
      }
    }
  }
}

TEST_F(ClassifyFileTest, PlainFilesShareStartAndTail) {
  const std::string text = Patterned(100);
  EXPECT_EQ(KindOf("notes.txt", text), FileKind::Plain);
  ExpectSamples(SampleOf(text), kZeros, SampleOf(text));

  const std::string exact = Patterned(10240, 2);
  EXPECT_EQ(KindOf("exact.dat", exact), FileKind::Plain);
  ExpectSamples(SampleOf(exact), kZeros, SampleOf(exact));

  const std::string longer = Patterned(20000, 3);
  EXPECT_EQ(KindOf("longer.dat", longer), FileKind::Plain);
  ExpectSamples(SampleOf(longer), kZeros, SampleOf(std::string_view(longer).substr(9760)));
}

TEST_F(ClassifyFileTest, MzHeaderNeedsSixtyFourBytes) {
  std::string short63 = Patterned(63);
  short63[0] = 'M';
  short63[1] = 'Z';
  EXPECT_EQ(KindOf("short.exe", short63), FileKind::Plain);
  ExpectSamples(SampleOf(short63), kZeros, SampleOf(short63));

  std::string zm64 = DosImage(64, 0, 0, 0);
  zm64[0] = 'Z';
  zm64[1] = 'M';
  EXPECT_EQ(KindOf("zm.exe", zm64), FileKind::DosExecutable);
  ExpectSamples(SampleOf(zm64), EntrySampleOf(zm64, 0), kZeros);
}

TEST_F(ClassifyFileTest, PeHeaderOffsetBounds) {
  // "PE" lies at the offset in every case; only an offset in (0, size - 200)
  // is looked at.
  const std::size_t size = 1000;
  struct Case {
    std::int64_t offset;
    FileKind kind;
  };
  const Case cases[] = {
      {0, FileKind::DosExecutable},    {-4, FileKind::DosExecutable},
      {800, FileKind::DosExecutable},  {801, FileKind::DosExecutable},
      {799, FileKind::PeExecutable},   {0x40, FileKind::PeExecutable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    std::string image = DosImage(size, 0, 0, 0, static_cast<std::uint32_t>(c.offset));
    const std::size_t at = c.offset > 0 ? static_cast<std::size_t>(c.offset) : 0;
    if (at > 0 && at + 2 <= size) image.replace(at, 2, "PE");
    EXPECT_EQ(KindOf("offset.exe", image), c.kind);
  }
}

TEST_F(ClassifyFileTest, DosEntryPoint) {
  // CS 0xFFFF and IP 0x20 wrap to 0x10 before the header is added: 249
  // paragraphs put the entry at 4000.
  const std::string dos = DosImage(5000, 0x20, 0xFFFF, 249);
  const Classification c = Classify("prog.exe", dos);
  EXPECT_EQ(c.kind, FileKind::DosExecutable);
  ExpectSamples(SampleOf(dos), EntrySampleOf(dos, 4000), kZeros);
  EXPECT_EQ(samples_->entrySample[999], static_cast<std::uint8_t>(dos[4999]));
  EXPECT_EQ(samples_->entrySample[1000], static_cast<std::uint8_t>(dos[1000]));

  // An entry at exactly size - 16 is read; later ones leave entry and tail
  // empty and the kind 1 whatever the name says.
  const std::string atLimit = DosImage(20000, 19984 - 16 * 100, 0, 100);
  EXPECT_EQ(KindOf("limit.exe", atLimit), FileKind::DosExecutable);
  ExpectSamples(SampleOf(atLimit), EntrySampleOf(atLimit, 19984),
                SampleOf(std::string_view(atLimit).substr(20000 - 10240)));

  const std::string pastLimit = DosImage(20000, 19985 - 16 * 100, 0, 100);
  const Classification late = Classify("late.bat", pastLimit);
  EXPECT_EQ(late.kind, FileKind::DosExecutable);
  EXPECT_EQ(late.state, ReadState::kRead);
  ExpectSamples(SampleOf(pastLimit), kZeros, kZeros);
}

TEST_F(ClassifyFileTest, NewExecutableTakesItsDosEntry) {
  std::string ne = DosImage(3000, 0x10, 0x2, 4, 0x200);  // entry 0x30 + 0x40
  ne.replace(0x200, 2, "NE");
  EXPECT_EQ(KindOf("win16.exe", ne), FileKind::DosExecutable);
  ExpectSamples(SampleOf(ne), EntrySampleOf(ne, 0x70), kZeros);
}

TEST_F(ClassifyFileTest, PeEntryPointInSections) {
  PeLayout layout;
  layout.size = 12000;
  layout.sections = {{0x100, 0x1000, 0x400}, {0x200, 0x2000, 0x800}, {0x1000, 0x2000, 0x1000}};
  struct Case {
    std::uint32_t entryPoint;
    std::size_t entryOffset;
  };
  const Case cases[] = {
      {0x1000, 0x400},  // first byte of the first section
      {0x1100, 0x500},  // VirtualAddress + VirtualSize belongs to the section
      {0x2200, 0xA00},  // the end of the second section, which also lies in the third
      {0x2201, 0x1201},  // only the third holds it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entryPoint);
    layout.entryPoint = c.entryPoint;
    const std::string pe = PeImage(layout);
    EXPECT_EQ(KindOf("app.exe", pe), FileKind::PeExecutable);
    ExpectSamples(SampleOf(pe), EntrySampleOf(pe, c.entryOffset),
                  SampleOf(std::string_view(pe).substr(12000 - 10240)));
  }
}

TEST_F(ClassifyFileTest, PeSectionEndIsASigned32BitSum) {
  // VirtualAddress + VirtualSize past 0x7FFFFFFF wraps to a negative end, so
  // the first section holds no entry point; the second one does.
  PeLayout layout;
  layout.size = 12000;
  layout.sections = {{0x7FFFFFFF, 0x1000, 0x400}, {0x100, 0x1000, 0x800}};
  layout.entryPoint = 0x1010;
  const std::string pe = PeImage(layout);
  EXPECT_EQ(KindOf("wrap.exe", pe), FileKind::PeExecutable);
  EXPECT_TRUE(samples_->entrySample == EntrySampleOf(pe, 0x810));
}

TEST_F(ClassifyFileTest, PeWithoutEntryOffsetKeepsItsOwnStart) {
  // Each of these follows a PE file whose entry offset was found; none may
  // take that offset over: its entry sample is its own start sample.
  PeLayout good;
  good.entryPoint = 0x1010;
  good.sections = {{0x100, 0x1000, 0x400}};
  PeLayout noSection = good;
  noSection.entryPoint = 0x5000;
  PeLayout tablePastEnd = good;  // 30 sections stated, the file ends after a few
  tablePastEnd.size = 0x80 + 24 + 0xE0 + 3 * 40 + 10;
  tablePastEnd.entryPoint = 0x9000;
  tablePastEnd.sectionCountField = 30;
  PeLayout noSections = good;
  noSections.sectionCountField = 0;
  PeLayout entryPastEnd = good;
  entryPastEnd.sections = {{0x100, 0x1000, 0x40000}};
  for (const PeLayout* layout : {&noSection, &tablePastEnd, &noSections, &entryPastEnd}) {
    const std::string previous = PeImage(good);
    ASSERT_EQ(KindOf("good.exe", previous), FileKind::PeExecutable);
    ASSERT_TRUE(samples_->entrySample == EntrySampleOf(previous, 0x410));
    const std::string pe = PeImage(*layout);
    EXPECT_EQ(KindOf("odd.exe", pe), FileKind::PeExecutable);
    EXPECT_TRUE(samples_->entrySample == samples_->startSample);
    EXPECT_TRUE(samples_->entrySample == SampleOf(pe));
  }
  // A table cut short still offers the sections it holds in full.
  tablePastEnd.entryPoint = 0x1020;
  const std::string cut = PeImage(tablePastEnd);
  EXPECT_EQ(KindOf("cut.exe", cut), FileKind::PeExecutable);
  EXPECT_TRUE(samples_->entrySample == EntrySampleOf(cut, 0x420));
}

TEST_F(ClassifyFileTest, PeSectionSearchReadsTheWholeTable) {
  // More sections than one read of the table takes; the last one holds the entry.
  PeLayout layout;
  layout.size = 8192;
  for (std::uint32_t i = 0; i < 100; ++i) layout.sections.push_back({0x10, 0x1000 + 0x100 * i, 0x100});
  layout.sections.back().pointerToRawData = 0x1800;
  layout.entryPoint = 0x1000 + 0x100 * 99 + 4;
  const std::string pe = PeImage(layout);
  EXPECT_EQ(KindOf("many.exe", pe), FileKind::PeExecutable);
  EXPECT_TRUE(samples_->entrySample == EntrySampleOf(pe, 0x1804));
}

TEST_P(ClassifyNamesTest, ExtensionOverridesTheKindButNotTheSamples) {
  const std::string dos = DosImage(5000, 0x20, 0xFFFF, 249);
  struct Case {
    std::string_view name;
    FileKind kind;
  };
  const Case cases[] = {
      {"run.bat", FileKind::BatchScript}, {"RUN.CMD", FileKind::BatchScript},
      {"x.vbs", FileKind::VbsScript},     {"X.VBS", FileKind::VbsScript},
      {"a.b.vbs", FileKind::VbsScript},   {"x.V-S", FileKind::VbsScript},
      {"m.ini", FileKind::IniScript},     {"m.In_", FileKind::IniScript},
      {"m.i-i", FileKind::IniScript},     {"x.vbsx", FileKind::DosExecutable},
      {"x.vbs.d/readme", FileKind::DosExecutable}, {"vbs", FileKind::DosExecutable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(KindOf(c.name, dos), c.kind);
    ExpectSamples(SampleOf(dos), EntrySampleOf(dos, 4000), kZeros);
  }
  EXPECT_EQ(KindOf("notes.vbs", "msgbox 1"), FileKind::VbsScript);
  ExpectSamples(SampleOf("msgbox 1"), kZeros, SampleOf("msgbox 1"));
}

INSTANTIATE_TEST_SUITE_P(NamingProfiles, ClassifyNamesTest,
                         ::testing::Values(NamingProfile::kPosix, NamingProfile::kWin32),
                         [](const ::testing::TestParamInfo<NamingProfile>& info) {
                           return info.param == NamingProfile::kPosix ? "Posix" : "Win32";
                         });

TEST(UpperExtensionTest, TakesTheLastDotAfterTheLastSeparator) {
  ExtensionBuffer buffer;
  const std::string_view windows = "\\:";
  EXPECT_EQ(UpperExtensionOf("c:\\dir\\a.b.vbs", windows, buffer), ".VBS");
  EXPECT_EQ(UpperExtensionOf("c:\\dir.vbs\\readme", windows, buffer), "");
  EXPECT_EQ(UpperExtensionOf("c:a.md*", windows, buffer), ".MD*");
  EXPECT_EQ(UpperExtensionOf("x.\xE4z", windows, buffer), ".\xE4Z");
  EXPECT_EQ(UpperExtensionOf("x.longextension", windows, buffer), "");
  EXPECT_EQ(UpperExtensionOf("x.", windows, buffer), ".");
}

TEST_F(ClassifyFileTest, DataSignaturesOverrideEverything) {
  auto with = [](std::string bytes, std::initializer_list<std::pair<std::size_t, int>> set) {
    for (auto [at, value] : set) bytes[at] = static_cast<char>(value);
    return bytes;
  };
  const std::string gif89 = with(Patterned(50000), {{0, 'G'}, {1, 'I'}, {2, 'F'}, {3, '8'}, {4, '9'}, {5, 'a'}});
  const std::string gif87 = with(gif89, {{4, '7'}});
  const std::string jfif = with(Patterned(3000), {{5, 0x10}, {6, 'J'}, {8, 'I'}, {9, 'F'}, {10, 0}});
  const std::string chm = with(Patterned(3000), {{0, 'I'}, {1, 'T'}, {2, 'S'}, {3, 'F'}, {4, 3}, {5, 0},
                                                {8, 0x60}, {9, 0}, {11, 0}, {12, 1}});
  const std::string further = with(Patterned(3000), {{0, 0xD8}, {1, 0xA6}, {2, 0x68}, {3, 0x47},
                                                    {8, 0xFF}, {9, 0xFF}, {10, 0xFF}, {11, 0xFF},
                                                    {12, 0xBE}, {13, 0x5A}, {14, 0x6B}, {15, 0x98}});
  struct Case {
    const char* what;
    std::string_view name;
    std::string content;
    FileKind kind;
  };
  const Case cases[] = {
      {"GIF89a", "image.gif", gif89, FileKind::Data},
      {"GIF89a, small", "tiny.gif", gif89.substr(0, 6), FileKind::Data},
      {"GIF89a named .vbs", "image.vbs", gif89, FileKind::Data},
      {"GIF87a", "old.gif", gif87, FileKind::Plain},
      {"JFIF", "photo.jpg", jfif, FileKind::Data},
      {"JFIF, byte 10 past the end counts as zero", "cut.jpg", jfif.substr(0, 10), FileKind::Data},
      {"JFIF with byte 10 set", "odd.jpg", with(jfif, {{10, 1}}), FileKind::Plain},
      {"JFIF with byte 7 changed", "any7.jpg", with(jfif, {{7, 0x55}}), FileKind::Data},
      {"compiled help", "help.chm", chm, FileKind::Data},
      {"compiled help, byte 12 changed", "help2.chm", with(chm, {{12, 2}}), FileKind::Plain},
      {"further format", "data.bin", further, FileKind::Data},
      {"further format, byte 15 changed", "data2.bin", with(further, {{15, 0}}), FileKind::Plain},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(KindOf(c.name, c.content), c.kind);
  }
  // The samples stay those of a plain file.
  EXPECT_EQ(KindOf("image.gif", gif89), FileKind::Data);
  ExpectSamples(SampleOf(gif89), kZeros, SampleOf(std::string_view(gif89).substr(50000 - 10240)));
}

TEST_F(ClassifyFileTest, NoScanExtensionsOnlyWhenExecutablesOnly) {
  const std::string zip = Patterned(500);
  EXPECT_EQ(KindOf("archive.zip", zip, true), FileKind::Plain);

  platform_.ResetCalls();
  const Classification skipped = Classify("archive.ZIP", zip, false);
  EXPECT_EQ(skipped.kind, FileKind::Data);
  EXPECT_EQ(skipped.state, ReadState::kNoScan);
  EXPECT_EQ(platform_.Calls(Operation::kRead), 0);
  ExpectSamples(kZeros, kZeros, kZeros);

  EXPECT_EQ(Classify("notes.txt", zip, false).state, ReadState::kRead);
}

TEST_F(ClassifyFileTest, UnreadFilesCarryTheSystemError) {
  samples_->tailSample.fill(7);
  platform_.FailAfter(Operation::kRead, 0, memory_error::kIoError);
  const Classification unreadable = Classify("bad.exe", DosImage(5000, 0, 0, 4));
  EXPECT_EQ(unreadable.kind, FileKind::Data);
  EXPECT_EQ(unreadable.state, ReadState::kReadFailed);
  EXPECT_EQ(unreadable.errorCode, memory_error::kIoError);
  ExpectSamples(kZeros, kZeros, kZeros);
}

TEST_F(ClassifyFileTest, LaterFailuresKeepTheFileClassified) {
  // The PE header cannot be read: a DOS executable whose entry sample is its
  // start, with an empty tail.
  PeLayout layout;
  layout.size = 12000;
  layout.entryPoint = 0x1000;
  layout.sections = {{0x100, 0x1000, 0x400}};
  const std::string pe = PeImage(layout);
  platform_.FailAfter(Operation::kRead, 1, memory_error::kIoError);
  Classification c = Classify("pe.exe", pe);
  EXPECT_EQ(c.state, ReadState::kRead);
  EXPECT_EQ(c.kind, FileKind::DosExecutable);
  ExpectSamples(SampleOf(pe), SampleOf(pe), kZeros);

  // The section table cannot be read: still PE, entry sample = start.
  platform_.ClearFaults();
  platform_.FailAfter(Operation::kRead, 2, memory_error::kIoError);
  c = Classify("pe.exe", pe);
  EXPECT_EQ(c.kind, FileKind::PeExecutable);
  ExpectSamples(SampleOf(pe), SampleOf(pe), kZeros);

  // The seek to the tail fails: the tail stays empty.
  platform_.ClearFaults();
  platform_.FailAfter(Operation::kSeek, 3, memory_error::kIoError);
  c = Classify("pe.exe", pe);
  EXPECT_EQ(c.kind, FileKind::PeExecutable);
  ExpectSamples(SampleOf(pe), EntrySampleOf(pe, 0x400), kZeros);

  const std::string plain = Patterned(30000);
  platform_.ClearFaults();
  platform_.FailAfter(Operation::kSeek, 0, memory_error::kIoError);
  c = Classify("plain.txt", plain);
  EXPECT_EQ(c.kind, FileKind::Plain);
  ExpectSamples(SampleOf(plain), kZeros, kZeros);
}

TEST_F(ClassifyFileTest, OneOpenAndBoundedReads) {
  PeLayout layout;
  layout.size = 40000;
  layout.entryPoint = 0x1000;
  layout.sections = {{0x100, 0x1000, 0x400}};
  platform_.ResetCalls();
  Classify("pe.exe", PeImage(layout));
  EXPECT_EQ(platform_.Calls(Operation::kOpen), 1);
  // start, PE header, section table, entry, tail
  EXPECT_EQ(platform_.Calls(Operation::kRead), 5);
}

// A file beyond 2 GiB, zeros between its head and its tail: the size is
// taken whole, the tail comes from its real end.
TEST_F(ClassifyFileTest, FileOverTwoGigabytes) {
  const std::int64_t size = (std::int64_t{3} << 30) + 12345;
  const std::string tail = Patterned(10240, 7);
  auto writeSparse = [&](std::string_view name, std::string_view head) {
    const std::string path = Write(name, head);
    memory_.SetFileSize(path, static_cast<std::uint64_t>(size));
    memory_.WriteAt(path, static_cast<std::uint64_t>(size - 10240), tail);
    return path;
  };
  const std::string plainPath = writeSparse("big.dat", Patterned(100));
  EXPECT_EQ(testing::ClassifyNamed(platform_, *samples_, plainPath, true).kind, FileKind::Plain);
  EXPECT_TRUE(samples_->tailSample == SampleOf(tail));

  // A DOS executable of that size: entry from its header fields, tail from
  // its real end.
  const std::string dosHead = DosImage(200, 0x10, 0, 2);
  const std::string dosPath = writeSparse("big.exe", dosHead);
  EXPECT_EQ(testing::ClassifyNamed(platform_, *samples_, dosPath, true).kind, FileKind::DosExecutable);
  EXPECT_TRUE(samples_->tailSample == SampleOf(tail));
  EXPECT_EQ(samples_->entrySample[0], static_cast<std::uint8_t>(dosHead[0x30]));
}

}  // namespace
}  // namespace zorv::engine
