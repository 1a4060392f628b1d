// Each heuristic over its own rule table: one line per case, the file's
// content and the answer at level 1 and at level 2.
#include "heuristics/script_heuristics.h"

#include <gtest/gtest.h>

#include "heuristics/script_rules.h"
#include "script_file_fixture.h"

namespace zorv::heuristics {
namespace {

constexpr std::string_view kOk = " - Ok";
constexpr std::string_view kIoError = " - I/O error";

using Heuristic = std::string_view (*)(platform::File&, HeuristicLevel);

// The levels have separate answers because some rules are tried at one level only.
struct BlockCase {
  std::string content;
  std::string_view level1;
  std::string_view level2;
};

class ScriptHeuristicsTest : public ScriptFileTest {
 protected:
  // Each case gets a new file, which is opened again for each level, so the second check doesn't
  // depend on where the first left its read position.
  void ExpectCases(Heuristic heuristic, const std::vector<BlockCase>& cases) {
    for (const BlockCase& c : cases) {
      SCOPED_TRACE(c.content);
      const std::string path = WriteScript(c.content);
      EXPECT_EQ(Check(heuristic, platform_, path, HeuristicLevel::kDefault), c.level1);
      EXPECT_EQ(Check(heuristic, platform_, path, HeuristicLevel::kMost), c.level2);
    }
  }
  // The platform is a parameter so that the same call can run on the plain memory backend or
  // through the fault wrapper.
  static std::string_view Check(Heuristic heuristic, platform::Platform& platform,
                                const std::string& name, HeuristicLevel level) {
    return OpenAndRead(platform, name, [&](platform::File& file) { return heuristic(file, level); });
  }

  // Every heuristic answers an unreadable file with the I/O text.
  void ExpectIoErrors(Heuristic heuristic) {
    // The text has phrases from mIRC, batch and VBS cases, so one file serves all three
    // heuristics.
    const std::string unreadable =
        WriteScript("dcc send c:\\ deltree  .Attachments.Add(", ".unreadable");
    // The fault goes by the extension because the number in the file name depends on how many
    // scripts the test has written before.
    faults_.Fail(platform::Operation::kRead, ".unreadable", memory_error::kIoError);
    EXPECT_EQ(Check(heuristic, faults_, unreadable, HeuristicLevel::kMost), kIoError);
    faults_.ClearFaults();
  }
};

// These helpers pad with dots to a full block of the heuristic concerned, so text appended to the
// result starts the next block. Text already longer than a block is not cut.
std::string Vbs(std::string_view text) { return FillBlock(text, kVbsBlockSize); }
std::string Bat(std::string_view text) { return FillBlock(text, kBatchBlockSize); }
std::string Mirc(std::string_view text) { return FillBlock(text, kMircBlockSize); }

// Several rows differ from a neighbour in one detail, which pins a marker's exact text: three
// backslashes after `file:` are detected and two are not, and one blank after `.RegWrite` is
// detected and two are not.
TEST_F(ScriptHeuristicsTest, VbsBlocks) {
  const std::string_view worm = "I-Worm.VBS.Virus";
  const std::string_view virus = "VBS.Virus";
  // Rows built with `Vbs` show that markers don't add up across blocks. With `.Attachments.Add(`
  // in the same block as the copy markers the answer is the worm; moved to the second block, the
  // first block decides alone and gives `VBS.Virus`. `regcreate` and the Run key in separate
  // blocks give no detection.
  ExpectCases(CheckVbsScript, {
      {"", kOk, kOk},
      {"Dim x\r\nx = 1\r\n", kOk, kOk},
      {".Attachments.Add( .CopyFile .ScriptFullName", worm, worm},
      {"RegCreate \"HKCU\\Software\\Microsoft\\Internet Explorer\\Main\\Start Page\"", worm, worm},
      {"regcreate CurrentVersion\\Run\\x", virus, virus},
      {Vbs("fso.CopyFile .ScriptFullName") + ".Attachments.Add(", virus, virus},
      {Vbs("fso.CopyFile wscript.") + "ScriptFullName", kOk, kOk},
      {"fso.CopyFile wscript.Script" + Vbs("") + "FullName", kOk, kOk},
      {"fso.Copy x.vbs", kOk, virus},
      {"fso.CopyFile x.vbs", kOk, virus},
      {"For Each f in *.vbs", virus, virus},
      {"Set s = fso.GetSpecialFolder(SystemFolder)", virus, virus},
      {"' .RegWrite\r\n\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", virus, virus},
      {"x = \"c:\\windows\\start menu\\programs\\startup\\a\"", virus, virus},
      {"f = \"a.txt.vbs\"", virus, virus},
      {"f = a.txt.vbs", kOk, kOk},
      {"f = \"a.txt.shs\"", virus, virus},
      {"x = \"file:\\\\\\\" & .GetParentFolder", virus, virus},
      {"x = \"file:\\\\\" & .GetParentFolder", kOk, kOk},
      {"w.RegWrite \"HKEY_LOCAL_MACHINE\\x\"", virus, virus},
      {"w.RegWrite  \"HKEY_LOCAL_MACHINE\\x\"", kOk, kOk},
      {"WSSHELL.REGWRITE", virus, virus},
      {"a.SpecialFolder(\"MyDocuments\")", virus, virus},
      {"Options.VirusProtection = False", virus, virus},
      {"\xE9.Attachments.Add(\xFF", worm, worm},
      {Vbs("regcreate") + "CurrentVersion\\Run\\", kOk, kOk},
  });
  ExpectIoErrors(CheckVbsScript);
}

// `dcc` and `send` alone are not enough: a further marker such as `c:\` or `.ini` must be in the
// block. Markers match inside longer words, so `sendmail` supplies `send`. In the last row the
// second block holds all it needs, whatever the first one lacks.
TEST_F(ScriptHeuristicsTest, MircBlocks) {
  const std::string_view worm = "mIRC.Worm";
  ExpectCases(CheckMircScript, {
      {"", kOk, kOk},
      {"[files]\r\npath=c:\\games\\\r\n", kOk, kOk},
      {"/dcc send $nick c:\\worm.txt", worm, worm},
      {"on 1:JOIN:#:{ /DCC SEND $nick C:\\X }", worm, worm},
      {"/dcc send $nick script.ini", worm, worm},
      {"/dcc send $nick $script", worm, worm},
      {"/dcc send %windir%\\windows\\x", worm, worm},
      {"n0=sendmail dcc x.ini", worm, worm},
      {"/dcc send $nick", kOk, kOk},
      {Mirc("/dcc") + "send $nick c:\\x", kOk, kOk},
      {Mirc("/dcc") + "dcc send c:\\x", worm, worm},
  });
  ExpectIoErrors(CheckMircScript);
}

// A batch rule may or may not respect a leading REM. `rem deltree /y c:\windows\` gives no
// detection at either level, yet `REM deltree /y c:\progra~1` is a trojan at both, so the prefix
// cannot be treated as an exemption for the whole block.
TEST_F(ScriptHeuristicsTest, BatchBlocks) {
  const std::string_view trojan = "BAT.Trojan";
  const std::string_view virus = "BAT.Virus";
  // Only the first three characters of a block count as the prefix. `REMOVE` therefore suppresses
  // the level 2 deltree rule, while ` rem`, `@rem` and a REM on the second line do not. A REM in
  // the first block doesn't cover the second, which needs its own. Plain `deltree /y c:\temp` and
  // `call %0` are detected at level 2 only, so their rows have different answers in the two
  // columns. Byte 0xA0 after `deltree` doesn't pass for a blank.
  ExpectCases(CheckBatchFile, {
      {"", kOk, kOk},
      {"@echo off\r\ndir /w\r\n", kOk, kOk},
      {"format a: /q\r\nformat b: /q", trojan, trojan},
      {"rem format a: b:", kOk, kOk},
      {"echo y|format c:", trojan, trojan},
      {"formatx c: autoexec", trojan, trojan},
      {"echo y|formatc:", kOk, kOk},
      {"REM deltree /y c:\\progra~1", trojan, trojan},
      {"deltree /y c:\\temp", kOk, trojan},
      {"deltree /y c:\\windows\\", trojan, trojan},
      {"deltree\xA0/y c:\\temp", kOk, kOk},
      {"\xC4\xFF deltree /y c:\\temp", kOk, trojan},
      {"rem deltree /y c:\\windows\\", kOk, kOk},
      {"REMOVE deltree /y c:\\temp", kOk, kOk},
      {" rem deltree /y c:\\temp", kOk, trojan},
      {"@rem deltree /y c:\\temp", kOk, trojan},
      {"@echo off\r\nREM deltree /y c:\\temp", kOk, trojan},
      {Bat("rem deltree /y c:\\temp") + "deltree /y c:\\temp", kOk, trojan},
      {Bat("rem deltree /y c:\\temp") + "rem deltree /y c:\\temp", kOk, kOk},
      {"DEL C:\\WINDOWS\\*.*", trojan, trojan},
      {"echo y | format c: %0.bat", trojan, trojan},
      {"type %0 > x.bat", virus, virus},
      {"copy a.bat+%0", virus, virus},
      {"call %0", kOk, virus},
      {"for %%f in (*.bat) do call %0 %%f", virus, virus},
      {"for %%f in (*.b*) do echo", virus, virus},
      {"for %%f in (*.e*) do echo", virus, virus},
      {"x (*.c*)", kOk, kOk},
      {"set x=%0", virus, virus},
      {"copy x c:\\windows\\Start Menu\\Programs\\Startup", virus, virus},
      {"copy %0 \\%0", virus, virus},
      {"echo virus.bat", virus, virus},
      {"type x.txt >> c:\\autoexec.bat", virus, virus},
      {"if %0==x goto end", virus, virus},
      {"arj x %0 c:\\", "BAT.Virus (ARJ implemented)", "BAT.Virus (ARJ implemented)"},
      {Bat("echo y") + "format ", kOk, kOk},
      {Bat("@echo off") + "del c:\\windows\\*.*", trojan, trojan},
  });
  ExpectIoErrors(CheckBatchFile);
}

}  // namespace
}  // namespace zorv::heuristics
