// End-to-end runs of ZORVCL.EXE as a Windows process, started by this test
// under wine with CreateProcessA: how runs end (0, 3, 4, 25, a run-time
// error), keys from a file, a read-only report, deletion with E and DS, a
// file that another process holds open without sharing, and runs started
// together that share one report.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "../platform/win32/win32_temp_folder.h"
#include "child_process.h"

namespace zorv::win32 {
namespace {

constexpr DWORD kRunTimeoutMs = 60000;

struct RunResult {
  DWORD exitCode = 0;
  std::string out, err;
};

// A file handle the child inherits as one of its standard handles.
HANDLE Inheritable(const std::string& path, DWORD access, DWORD disposition) {
  // CreateProcessA hands on only handles marked inheritable. TRUE is that mark; without it the
  // child would get handle values that mean nothing to it.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return ::CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// GoogleTest builds a new fixture for each test, so each starts with its own folder and a newly
// copied base. Runs within one test share the folder: what one deletes is gone for the next.
class Win32Run : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"zorv.avb", "zorv.klb"}) {
      ASSERT_TRUE(::CopyFileA((std::string(ZORV_BASE_DIR) + "\\" + name).c_str(),
                              Path(name).c_str(), FALSE))
          << name << ": error " << ::GetLastError();
    }
  }

  std::string Path(const std::string& relative) const { return folder_.path() + "\\" + relative; }
  void Copy(const std::string& sample, const std::string& relative) {
    // The folder is the part before the last backslash: "tree\a.txt" gives "tree". Without a
    // backslash in `relative`, the whole name would be taken as the folder.
    folder_.AddDirectory(relative.substr(0, relative.find_last_of('\\')));
    ASSERT_TRUE(::CopyFileA((std::string(ZORV_SAMPLES_DIR) + "\\" + sample).c_str(),
                            Path(relative).c_str(), FALSE));
  }
  bool Exists(const std::string& relative) const {
    return ::GetFileAttributesA(Path(relative).c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  // Runs ZORVCL.EXE in the folder with `arguments`; standard input is the
  // file holding `keys`, or the NUL device without them.
  RunResult Run(const std::vector<std::string>& arguments,
                const std::optional<std::string>& keys = std::nullopt) {
    // NUL gives end of file at the first read, so a run that asks for a key finds none.
    std::string input = "NUL";
    if (keys) {
      folder_.AddFile("keys.in", *keys, FILE_ATTRIBUTE_ARCHIVE);
      input = Path("keys.in");
    }
    return RunTogether({arguments}, input).front();
  }

  // Starts one ZORVCL.EXE for each list of arguments at once, each with
  // outputs of its own and `input` as standard input, and waits for all.
  std::vector<RunResult> RunTogether(const std::vector<std::vector<std::string>>& runs,
                                     const std::string& input = "NUL") {
    std::vector<PROCESS_INFORMATION> processes;
    for (std::size_t i = 0; i < runs.size(); ++i) {
      // A single run writes run.out and run.err; four runs write run0.out to run3.out, and
      // likewise .err. A later call with as many runs overwrites them.
      const std::string tag = runs.size() == 1 ? "" : std::to_string(i);
      // Each run opens the input for itself and so has its own read position; a shared handle
      // would let one run use up another's keys.
      const HANDLE in = Inheritable(input, GENERIC_READ, OPEN_EXISTING);
      const HANDLE out = Inheritable(Path("run" + tag + ".out"), GENERIC_WRITE, CREATE_ALWAYS);
      const HANDLE err = Inheritable(Path("run" + tag + ".err"), GENERIC_WRITE, CREATE_ALWAYS);
      std::string line = std::string("\"") + ZORV_ZORVCL + "\"";
      for (const std::string& argument : runs[i]) line += " \"" + argument + "\"";
      PROCESS_INFORMATION process{};
      const bool started =
          StartWithHandles(ZORV_ZORVCL, line, in, out, err, folder_.path(), &process);
      // A started child has its own copies by now. Closing these before the next start keeps the
      // following child from inheriting them too.
      for (const HANDLE handle : {in, out, err}) ::CloseHandle(handle);
      EXPECT_TRUE(started) << "error " << ::GetLastError();
      if (started) processes.push_back(process);
    }
    std::vector<RunResult> results(runs.size());
    for (std::size_t i = 0; i < processes.size(); ++i) {
      const std::string tag = runs.size() == 1 ? "" : std::to_string(i);
      // The processes run side by side, so waiting in start order costs no more than the slowest.
      // Outputs are read after the wait, when a finished run has written all its text.
      EXPECT_EQ(::WaitForSingleObject(processes[i].hProcess, kRunTimeoutMs), WAIT_OBJECT_0);
      ::GetExitCodeProcess(processes[i].hProcess, &results[i].exitCode);
      ::CloseHandle(processes[i].hThread);
      ::CloseHandle(processes[i].hProcess);
      results[i].out = folder_.Contents("run" + tag + ".out");
      results[i].err = folder_.Contents("run" + tag + ".err");
    }
    return results;
  }

  static bool Holds(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
  }

  // The working folder of the runs. Base, keys, outputs and report lie here, beside the scanned
  // subfolders, so they do not add to the file counts.
  platform::testing::Win32TempFolder folder_;
};

TEST_F(Win32Run, RunsEndWithTheirCodes) {
  Copy("clean.txt", "tree\\a.txt");
  Copy("clean.txt", "tree\\b.txt");
  const RunResult walked = Run({Path("tree")});
  EXPECT_EQ(walked.exitCode, 0u) << walked.out;
  EXPECT_TRUE(Holds(walked.out, "Scanned files        : 2\r\n")) << walked.out;

  // With no target the run asks before it scans all drives. NUL holds no Enter, so it ends with 4
  // and lists no drive.
  const RunResult prompt = Run({});
  EXPECT_EQ(prompt.exitCode, 4u);
  EXPECT_TRUE(
      Holds(prompt.out, "Press \"Enter\" to scan all drive(s), or press \"Esc\" to exit\r\n"));
  EXPECT_FALSE(Holds(prompt.out, "Drive Type"));

  // The hex escape stops at "y", which is no hex digit, so the keys are Esc (0x1B) and y. Esc
  // brings up the question, y ends the run.
  const RunResult cancelled = Run({Path("tree")}, "\x1by");
  EXPECT_EQ(cancelled.exitCode, 3u);
  EXPECT_TRUE(Holds(cancelled.out, "Cancel scan process? (Yes/No):  y"));

  const RunResult goneOn = Run({Path("tree")}, "\x1bn");
  EXPECT_EQ(goneOn.exitCode, 0u);
  EXPECT_TRUE(Holds(goneOn.out, "Cancel scan process? (Yes/No):  n"));
  EXPECT_TRUE(Holds(goneOn.out, "Scanned files        : 2\r\n"));
}

TEST_F(Win32Run, ADamagedBaseEndsWith25AndAMissingMainBaseIsARunTimeError) {
  std::string avb = folder_.Contents("zorv.avb");
  // Indexes up to 146 are written below, so the size has to be checked first.
  ASSERT_GT(avb.size(), 150u);
  avb[143] = avb[144] = avb[145] = '\xFF';
  avb[146] = '\x7F';
  folder_.AddFile("zorv.avb", avb, FILE_ATTRIBUTE_ARCHIVE);
  // The test creates nothing at this path, so no scan result gets in the way of the code that
  // loading the base gives.
  const RunResult damaged = Run({Path("missing")});
  EXPECT_EQ(damaged.exitCode, 25u) << damaged.out;
  EXPECT_FALSE(Exists("$zorv$.$$$"));

  // A sound base under another name, the control file beside it.
  ASSERT_TRUE(::DeleteFileA(Path("zorv.avb").c_str()));
  ASSERT_TRUE(::CopyFileA((std::string(ZORV_BASE_DIR) + "\\zorv.avb").c_str(),
                          Path("other.avb").c_str(), FALSE));
  const RunResult missing = Run({Path("missing")});
  EXPECT_EQ(missing.exitCode, 2u) << missing.out;
  EXPECT_TRUE(Holds(missing.err, "Runtime error 2 at open zorv.avb")) << missing.err;
}

TEST_F(Win32Run, AReadOnlyReportIsLeftAsItWasAndTheRunFails) {
  // With no line end at the close, even a single appended line end would show in the comparison
  // below.
  const std::string old = "older run\r\nwithout a line end";
  folder_.AddFile("report.txt", old, FILE_ATTRIBUTE_READONLY);
  const RunResult run = Run({Path("missing"), "/r"}, "k");
  EXPECT_EQ(run.exitCode, static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // The whole output is compared, so the run must stop at the report, before it prints anything
  // about a scan.
  EXPECT_EQ(run.out, "\aError creating report file!  \r\nPress any key ...\r\n");
  EXPECT_EQ(folder_.Contents("report.txt"), old);
}

TEST_F(Win32Run, DeletesWhatEAndDsAskFor) {
  Copy("eicar.com", "tree\\eicar.com");
  Copy("self-copy.bat", "tree\\self-copy.bat");
  Copy("clean.txt", "tree\\clean.txt");
  // Windows refuses to delete a read-only file, so the run has to deal with the attribute first.
  ASSERT_TRUE(::SetFileAttributesA(Path("tree\\eicar.com").c_str(), FILE_ATTRIBUTE_READONLY));

  // This run has to come first: E takes the infected file and must leave self-copy.bat for the DS
  // run.
  const RunResult infectedOnly = Run({Path("tree"), "E"});
  EXPECT_EQ(infectedOnly.exitCode, 0u);
  EXPECT_FALSE(Exists("tree\\eicar.com")) << infectedOnly.out;
  EXPECT_TRUE(Exists("tree\\self-copy.bat"));

  const RunResult suspicious = Run({Path("tree"), "DS"});
  EXPECT_EQ(suspicious.exitCode, 0u);
  EXPECT_FALSE(Exists("tree\\self-copy.bat")) << suspicious.out;
  EXPECT_TRUE(Exists("tree\\clean.txt"));
}

TEST_F(Win32Run, AFileHeldWithoutSharingIsAnOpenErrorAndTheRunGoesOn) {
  Copy("clean.txt", "tree\\a.txt");
  Copy("eicar.com", "tree\\b.com");
  // Share mode 0 makes other opens fail with ERROR_SHARING_VIOLATION, the 32 expected below. The
  // handle is held until Run has returned.
  const HANDLE held = ::CreateFileA(Path("tree\\a.txt").c_str(), GENERIC_READ, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const RunResult run = Run({Path("tree")});
  ::CloseHandle(held);
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_TRUE(Holds(run.out, "a.txt : I/O open error (32)")) << run.out;
  EXPECT_TRUE(Holds(run.out, "b.com : infected EICAR-Test-File")) << run.out;
}

TEST_F(Win32Run, RunsStartedTogetherShareOneReportLineByLine) {
  // Each run deletes the copies in its own folder; all of them report to
  // the one report.txt of the folder they share.
  constexpr int kRuns = 4;
  constexpr int kFilesPerRun = 150;
  std::vector<std::vector<std::string>> runs;
  for (int run = 0; run < kRuns; ++run) {
    const std::string tree = "t" + std::to_string(run);
    for (int file = 0; file < kFilesPerRun; ++file) {
      Copy("eicar.com", tree + "\\f" + std::to_string(file) + ".com");
    }
    // The relative target resolves against the common working folder and is printed as "T0\" to
    // "T3\", which the checks below rely on.
    runs.push_back({tree, "/r", "E"});
  }
  const std::vector<RunResult> results = RunTogether(runs);
  const std::string report = folder_.Contents("report.txt");
  const std::string header = "\"Zorv! Console\" ver: 3.00.220 \r\n\r\n";
  EXPECT_EQ(report.substr(0, header.size()), header);
  // Searching from 1 passes over the header at 0: four runs must leave one header, but a stamp
  // each.
  EXPECT_EQ(report.find("\"Zorv! Console\"", 1), std::string::npos);
  int stamps = 0;
  for (std::size_t at = report.find("created report at:"); at != std::string::npos;
       at = report.find("created report at:", at + 1)) {
    ++stamps;
  }
  EXPECT_EQ(stamps, kRuns);
  int shown = 0, missing = 0;
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    EXPECT_EQ(results[run].exitCode, 0u) << results[run].out;
    // The verdict and deletion lines, "\r\n"-ended on the console; each
    // must be in the report exactly once, whole between line ends.
    std::size_t start = 0;
    for (std::size_t end = results[run].out.find("\r\n"); end != std::string::npos;
         start = end + 2, end = results[run].out.find("\r\n", start)) {
      std::string line = results[run].out.substr(start, end - start);
      // Text after a lone "\r" overwrites what the line showed before, so only the part after the
      // last one is kept: "abc\rdef" becomes "def".
      line.erase(0, line.rfind('\r') == std::string::npos ? 0 : line.rfind('\r') + 1);
      // The target as the walk spells it, upper-cased.
      if (line.rfind("T" + std::to_string(run) + "\\", 0) != 0) continue;
      ++shown;
      // The report puts a space before the line. With line ends on both sides, a line broken up by
      // another run's text cannot match; the second search finds duplicates.
      const std::string needle = "\r\n " + line + "\r\n";
      const std::size_t first = report.find(needle);
      if (first == std::string::npos || report.find(needle, first + 1) != std::string::npos) {
        ++missing;
      }
    }
  }
  // Two lines, verdict and deletion, for each of 4 * 150 files make 1200. Without this count, runs
  // that printed nothing would pass the check on `missing`.
  EXPECT_EQ(shown, 2 * kRuns * kFilesPerRun);
  EXPECT_EQ(missing, 0);
}

}  // namespace
}  // namespace zorv::win32
