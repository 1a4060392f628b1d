// The dispatch of one file: texts for unread files, the record loop over the
// base, the script heuristics and the COM heuristic, and their order.
#include "engine/scan_engine.h"

#include <gtest/gtest.h>

#include "engine/com_heuristic.h"
#include "file_images.h"
#include "platform/memory/memory_platform.h"
#include "platform/testing/fault_platform.h"
#include "record_builder.h"
#include "scan_named.h"

namespace zorv::engine {
namespace {

using base::VirusRecord;
using testing::Patterned;
using testing::RecordMatching;
using testing::SampleOf;
using platform::Operation;
namespace memory_error = platform::memory_error;

constexpr FileKind kPlain = FileKind::Plain;
constexpr FileKind kVbs = FileKind::VbsScript;
constexpr FileKind kData = FileKind::Data;

class ScanFileTest : public ::testing::Test {
 protected:
  ScanFileTest() : engine_(platform_) {}

  // The name of `relative` on drive C:.
  static std::string Name(std::string_view relative) { return "C:\\" + std::string(relative); }
  // Makes the file `name` with `content` and returns its full name.
  std::string Write(std::string_view name, std::string_view content) {
    memory_.AddFile(Name(name), content);
    return Name(name);
  }
  std::string Scan(std::string_view name, std::string_view content, ScanSettings settings = {}) {
    return VerdictText(testing::ScanNamed(engine_, base_, recordCount_, Write(name, content), settings).result);
  }
  void Add(const VirusRecord& record) {
    testing::AppendRecord(base_, record);
    ++recordCount_;
  }
  // A record of `kind` that matches files starting with `content`.
  static VirusRecord RecordFor(std::string_view content, FileKind kind, std::string_view name,
                               std::uint16_t verdict = 0) {
    static Sample sample;
    sample = SampleOf(content);
    VirusRecord r = RecordMatching(sample, kind, base::SampleSelector::kStart, 2, 12, 20, 4, name);
    r.verdict = verdict;
    return r;
  }

  // The engine reads through a fault wrapper over the memory backend, which
  // counts the opens and can make them fail.
  platform::MemoryPlatform memory_;
  platform::FaultPlatform platform_{memory_};
  ScanEngine engine_;
  base::VirusBase base_;
  std::int32_t recordCount_ = 0;
};

const std::string kVirusBody = Patterned(3000, 5);
const std::string kOtherBody = Patterned(3000, 9);

TEST_F(ScanFileTest, FirstMatchingRecordInBaseOrderWins) {
  Add(RecordFor(kVirusBody, kVbs, "Wrong.Kind"));
  Add(RecordFor(kOtherBody, kPlain, "Other.Virus"));
  Add(RecordFor(kVirusBody, kPlain, "First.Virus"));
  Add(RecordFor(kVirusBody, kPlain, "Second.Virus", base::kSuspicionVerdict));
  EXPECT_EQ(Scan("a.com", kVirusBody), ": infected First.Virus");
  EXPECT_EQ(Scan("b.com", kOtherBody), ": infected Other.Virus");
  EXPECT_EQ(Scan("c.com", Patterned(3000, 11)), "");
  // The pass after a match starts again from the first record.
  EXPECT_EQ(Scan("a.com", kVirusBody), ": infected First.Virus");
}

// The engine keeps the index of the base it matched last; a base that has
// changed since is indexed again, whatever object holds it.
TEST_F(ScanFileTest, ABaseThatChangedIsIndexedAgain) {
  Add(RecordFor(kOtherBody, kPlain, "Other.Virus"));
  EXPECT_EQ(Scan("a.com", kVirusBody), "");
  Add(RecordFor(kVirusBody, kPlain, "Added.Virus"));
  EXPECT_EQ(Scan("a.com", kVirusBody), ": infected Added.Virus");
  base_.Release();
  recordCount_ = 0;
  EXPECT_EQ(Scan("a.com", kVirusBody), "");
  Add(RecordFor(kVirusBody, kPlain, "Reloaded.Virus"));
  EXPECT_EQ(Scan("a.com", kVirusBody), ": infected Reloaded.Virus");
  base::VirusBase other;
  testing::AppendRecord(other, RecordFor(kVirusBody, kPlain, "Other.Base"));
  EXPECT_EQ(VerdictText(testing::ScanNamed(engine_, other, 1, Write("b.com", kVirusBody), {}).result), ": infected Other.Base");
  EXPECT_EQ(Scan("a.com", kVirusBody), ": infected Reloaded.Virus");
}

TEST_F(ScanFileTest, SuspicionRecordAndEmptyName) {
  Add(RecordFor(kVirusBody, kPlain, "", base::kSuspicionVerdict));
  EXPECT_EQ(Scan("a.com", kVirusBody), ": suspicion ");
}

TEST_F(ScanFileTest, RecordCountBoundsThePass) {
  Add(RecordFor(kOtherBody, kPlain, "Other.Virus"));
  Add(RecordFor(kVirusBody, kPlain, "Late.Virus"));
  struct Case {
    std::int32_t recordCount;
    std::string_view expected;
  };
  const Case cases[] = {
      {1, ""},  // the pass ends after the first record
      {2, ": infected Late.Virus"},
      {5, ": infected Late.Virus"},   // ends at the failed read instead
      {0, ": infected Late.Virus"},   // 0 and -1 read until the first failed read
      {-1, ": infected Late.Virus"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.recordCount);
    recordCount_ = c.recordCount;
    EXPECT_EQ(Scan("a.com", kVirusBody), c.expected);
  }
}

// The pass reads every record whatever the base's read position and error
// state, which an earlier reader left, and leaves them as they are.
TEST_F(ScanFileTest, APassIgnoresTheBasesReadState) {
  Add(RecordFor(kVirusBody, kPlain, "Test.Virus"));
  base::RecordBytes spare;
  while (base_.ReadRecord(spare)) {
  }
  ASSERT_TRUE(base_.failed());
  EXPECT_EQ(Scan("a.com", kVirusBody), ": infected Test.Virus");
  EXPECT_EQ(Scan("b.com", kOtherBody), "");
  EXPECT_TRUE(base_.failed());
}

TEST_F(ScanFileTest, HeuristicsRunOnlyWithoutARecordMatch) {
  const std::string worm = "Set fso = CreateObject(\"x\")\r\nfso.CopyFile WScript.ScriptFullName, \"a\"";
  EXPECT_EQ(Scan("love.vbs", worm), ": suspicion VBS.Virus");
  EXPECT_EQ(Scan("clean.vbs", "MsgBox \"hello\""), "");
  EXPECT_EQ(Scan("love.txt", worm), "");  // no script kind, no script heuristic

  Add(RecordFor(worm, kVbs, "VBS.Known"));
  platform_.ResetCalls();
  EXPECT_EQ(Scan("love.vbs", worm), ": infected VBS.Known");
  EXPECT_EQ(platform_.Calls(Operation::kOpen), 1);  // the heuristic did not open the file again
}

TEST_F(ScanFileTest, EachScriptKindGetsItsHeuristic) {
  ScanSettings level2;
  level2.maxHeuristic = true;
  EXPECT_EQ(Scan("a.bat", "deltree /y c:\\temp"), "");
  EXPECT_EQ(Scan("a.bat", "deltree /y c:\\temp", level2), ": suspicion BAT.Trojan");
  EXPECT_EQ(Scan("a.cmd", "arj x %0 c:\\"), ": suspicion BAT.Virus (ARJ implemented)");
  EXPECT_EQ(Scan("mirc.ini", "n0=/dcc send $nick c:\\x"), ": suspicion mIRC.Worm");
  EXPECT_EQ(Scan("a.v-s", ".Attachments.Add("), ": suspicion I-Worm.VBS.Virus");
}

// The heuristic reads the file classification opened: a read that fails
// once classification has read gives the I/O text, a failing close takes
// nothing back, and the file is opened once.
TEST_F(ScanFileTest, TheHeuristicReadsTheFileClassificationOpened) {
  const std::string worm = ".Attachments.Add(";
  platform_.ResetCalls();
  EXPECT_EQ(Scan("probe.txt", worm), "");  // no script kind: classification alone
  const int classificationReads = platform_.Calls(Operation::kRead);
  platform_.FailAfter(Operation::kRead, classificationReads, memory_error::kIoError);
  EXPECT_EQ(Scan("love.vbs", worm), " - I/O error");
  platform_.ClearFaults();
  platform_.Fail(Operation::kClose, "closing.vbs", memory_error::kIoError);
  platform_.ResetCalls();
  EXPECT_EQ(Scan("closing.vbs", worm), ": suspicion I-Worm.VBS.Virus");
  EXPECT_EQ(platform_.Calls(Operation::kOpen), 1);
}

TEST_F(ScanFileTest, TextsForUnreadFiles) {
  ScanSettings executablesOnly;
  executablesOnly.allFiles = false;
  EXPECT_EQ(Scan("a.zip", "PK"), "");  // read and classified: nothing found
  EXPECT_EQ(Scan("a.zip", "PK", executablesOnly), " : no scan");
  EXPECT_EQ(Scan("empty.exe", ""), "0 size");
  EXPECT_EQ(Scan("empty.exe", "", executablesOnly), "0 size");

  // The path is never part of the text: a name with "infected" in it must
  // not turn an unreadable file into a verdict.
  const std::string missing = Name("infected suspicious.exe");
  EXPECT_EQ(VerdictText(testing::ScanNamed(engine_, base_, recordCount_, missing, {}).result), ": I/O open error (2) ");
  EXPECT_EQ(VerdictText(testing::ScanNamed(engine_, base_, recordCount_, missing, executablesOnly).result),
            ": I/O open error (2) ");

  platform::FaultPlatform faults(memory_);
  ScanEngine faultyEngine(faults);
  const std::string unreadable = Write("unreadable.exe", "MZ");
  faults.Fail(Operation::kRead, "unreadable", memory_error::kIoError);
  EXPECT_EQ(VerdictText(testing::ScanNamed(faultyEngine, base_, recordCount_, unreadable, {}).result), ": I/O read error (5) ");
  EXPECT_EQ(VerdictText(testing::ScanNamed(faultyEngine, base_, recordCount_, unreadable, executablesOnly).result),
            ": I/O read error (5) ");
}

// A finding keeps what the scan's open knew of the file, for its deletion,
// only when a deletion may follow; a clean or unread file keeps nothing.
TEST_F(ScanFileTest, AFindingKeepsTheScannedObjectWhenADeletionMayFollow) {
  Add(RecordFor(kVirusBody, kPlain, "First.Virus"));
  ScanSettings deleting;
  deleting.keepScanned = true;
  const std::string infected = Write("a.com", kVirusBody);
  const ScanOutcome kept = testing::ScanNamed(engine_, base_, recordCount_, infected, deleting);
  EXPECT_EQ(VerdictText(kept.result), ": infected First.Virus");
  ASSERT_TRUE(kept.scanned);
  EXPECT_FALSE(testing::ScanNamed(engine_, base_, recordCount_, Write("b.com", kVirusBody), {}).scanned);
  EXPECT_FALSE(testing::ScanNamed(engine_, base_, recordCount_, Write("c.com", kOtherBody), deleting).scanned);
  EXPECT_FALSE(testing::ScanNamed(engine_, base_, recordCount_, Name("missing.com"), deleting).scanned);
  // It is the file's own object: its deletion goes through.
  EXPECT_TRUE(platform_.tree().RemoveScannedFile(platform::WalkedEntry::UserNamed(infected), &*kept.scanned).ok());
  EXPECT_FALSE(memory_.Exists(infected));
}

TEST_F(ScanFileTest, DataFilesAreMatchedOnlyWhenAllFilesAreScanned) {
  std::string gif = Patterned(2000, 3);
  gif.replace(0, 6, "GIF89a");
  Add(RecordFor(gif, kData, "GIF.Exploit"));
  EXPECT_EQ(Scan("x.gif", gif), ": infected GIF.Exploit");
  ScanSettings executablesOnly;
  executablesOnly.allFiles = false;
  EXPECT_EQ(Scan("x.gif", gif, executablesOnly), "");
}

TEST_F(ScanFileTest, EmptyBaseLeavesTheHeuristics) {
  recordCount_ = -1;  // no base file found
  std::string com = Patterned(9000);
  com.replace(8500, 5, "*.COM");
  EXPECT_EQ(Scan("dropper.txt", com), " : suspicion COM.Virus");
  EXPECT_EQ(Scan("love.vbs", ".Attachments.Add("), ": suspicion I-Worm.VBS.Virus");
  EXPECT_EQ(Scan("clean.com", Patterned(9000)), "");
}

TEST_F(ScanFileTest, ComHeuristicFindsTheMaskNearTheEnd) {
  struct Case {
    const char* what;
    std::size_t size;
    std::vector<std::pair<std::size_t, std::string_view>> texts;  // file offset, text
    std::string_view expected;
  };
  const std::string_view com = " : suspicion COM.Virus";
  const Case cases[] = {
      {"position 8001 of the tail", 20000, {{17760, "*.COM"}}, com},
      {"position 8000 of the tail", 20000, {{17759, "*.COM"}}, ""},
      {"small file, offset 8000", 8005, {{8000, "*.com"}}, com},
      {"small file, offset 7999", 8005, {{7999, "*.com"}}, ""},
      {"capitals early, small letters late", 10240, {{499, "*.COM"}, {8999, "*.com"}}, com},
      {"only the first occurrence counts", 10240, {{499, "*.COM"}, {9499, "*.COM"}}, ""},
      {"a first one reaching over position 8000", 10240, {{7998, "*.com"}, {9000, "*.com"}}, ""},
      {"one ending at the tail's last byte", 10240, {{10235, "*.COM"}}, com},
      {"other capitals", 10240, {{9000, "*.Com"}, {9100, "*.cOM"}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string content = Patterned(c.size);
    for (const auto& [at, text] : c.texts) content.replace(at, text.size(), text);
    EXPECT_EQ(Scan("file.dat", content), c.expected);
  }
  // Executables never get it: the same tail behind an MZ header.
  std::string mz = testing::DosImage(20000, 0, 0, 0);
  mz.replace(17760, 5, "*.COM");
  EXPECT_EQ(Scan("prog.com", mz), "");
}

TEST(FindTextTest, OneBasedPositionOfTheFirstOccurrence) {
  const std::uint8_t block[] = {'a', 0, '*', '.', 'C', 'O', 'M', 0, '*', '.', 'C', 'O', 'M'};
  EXPECT_EQ(FindText("*.COM", block), 3u);
  EXPECT_EQ(FindText("*.com", block), 0u);
  EXPECT_EQ(FindText(std::string_view("\0*", 2), block), 2u);
  EXPECT_EQ(FindText(std::string_view("M\0*", 3), block), 7u);
  EXPECT_EQ(FindText("M", std::span(block).first(6)), 0u);
}

TEST(CheckComFileTest, OnlyPlainFiles) {
  Sample tail{};
  std::copy_n("*.COM", 5, tail.begin() + 9000);
  EXPECT_EQ(CheckComFile(FileKind::Plain, tail), Finding::kComSuspicious);
  for (FileKind kind : {FileKind::DosExecutable, FileKind::PeExecutable, FileKind::BatchScript,
                        FileKind::VbsScript, FileKind::IniScript, FileKind::Data}) {
    EXPECT_EQ(CheckComFile(kind, tail), Finding::kNothing);
  }
}

TEST(ExecutableExtensionsTest, ListsAsGiven) {
  EXPECT_TRUE(IsExecutableExtension(".EXE"));
  EXPECT_TRUE(IsExecutableExtension(".MD*"));
  EXPECT_TRUE(IsExecutableExtension(".OV*"));
  EXPECT_TRUE(IsExecutableExtension(".JS"));
  EXPECT_TRUE(IsExecutableExtension(".XLS"));
  EXPECT_FALSE(IsExecutableExtension(".MDB"));
  EXPECT_FALSE(IsExecutableExtension(".OVL"));
  EXPECT_FALSE(IsExecutableExtension(".exe"));  // the caller upper-cases
  EXPECT_FALSE(IsExecutableExtension(".TXT"));
  EXPECT_FALSE(IsExecutableExtension(""));
}

}  // namespace
}  // namespace zorv::engine
