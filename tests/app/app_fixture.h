// In-process runs of the scanner over the memory backend: drive C: and the
// current directory are the root of a tree in memory that follows the
// naming profile of the case, the console and keyboard are scripted, and
// files get the verdicts a test chooses. Nothing here touches the host, so
// these tests build and run on every host, each under both profiles.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/file_outcome.h"
#include "app/report.h"
#include "app/run_context.h"
#include "app/run_end.h"
#include "app/run_scanner.h"
#include "platform/memory/memory_platform.h"
#include "platform/testing/fault_platform.h"
#include "scripted_scanner.h"

namespace zorv::app::testing {

using platform::NamingProfile;
namespace memory_error = platform::memory_error;
using Names = std::vector<std::string>;

// What the scripted base loader leaves in the run.
struct ScriptedBase {
  std::int32_t recordCount = -1;  // no base file found
  std::string updateText;
  std::string updateTag;
  bool damaged = false;  // the loader ends the run as for a damaged base
};

class AppTest : public ::testing::Test {
 protected:
  explicit AppTest(NamingProfile profile) : platform(profile) {
    platform.SetNow({2000, 12, 21, 9, 5, 3, 0});
  }

  // Runs the scanner with these arguments after the program's own path and
  // returns its exit code.
  int Run(const std::vector<std::string>& arguments) { return RunOver(platform, arguments); }
  int RunOver(platform::Platform& over, const std::vector<std::string>& arguments) {
    std::vector<std::string> all{program};
    all.insert(all.end(), arguments.begin(), arguments.end());
    platform.SetArguments(all);
    return platform::RunToExit([&] { RunScanner(over, Collaborators()); });
  }

  // `name` with each "/" written as the separator the profile's walk
  // appends.
  [[nodiscard]] std::string Native(std::string_view name) const {
    std::string native(name);
    for (char& c : native) {
      if (c == '/') c = platform.DirectorySeparator();
    }
    return native;
  }
  // The full name of `relative` on drive C: in the profile's spelling:
  // Path("WORK/love.vbs") is "C:/WORK/love.vbs" under POSIX and
  // "C:\WORK\love.vbs" under Win32. A target named so walks to files named
  // so: the target as the memory backend spells it (upper-cased), then the
  // entries as spelled.
  [[nodiscard]] std::string Path(std::string_view relative) const {
    return Native("C:/" + std::string(relative));
  }
  // Makes the file `relative` on drive C:, with the directories above it.
  void File(std::string_view relative, std::string_view contents,
            std::uint32_t attributes = platform::kAttrArchive) {
    platform.AddFile(Path(relative), contents, attributes);
  }
  [[nodiscard]] std::string Report() const { return platform.Contents(kReportName); }

  static constexpr const char* kProgram = "C:\\ZORVCL.EXE";
  // The program's own path that runs get as argument 0.
  std::string program = kProgram;
  // Where the run puts its report: the current directory, the root of C:.
  static constexpr const char* kReportName = "report.txt";

  platform::MemoryPlatform platform;
  ScriptedScanner scanner;
  ScriptedBase base;

 private:
  // What a run gets besides the platform. The one place that knows how a
  // base loader plugs into a run.
  RunCollaborators Collaborators() {
    return {scanner, [this](RunContext& run) {
              if (base.damaged) FinishRun(run, kExitBaseCorrupted);
              run.recordCount = base.recordCount;
              run.updateText = base.updateText;
              run.updateTag = base.updateTag;
            }};
  }
};

// A run context of the test's own over the memory backend behind a fault
// injector, for tests of single operations of a run.
class OperationTest : public AppTest {
 protected:
  explicit OperationTest(NamingProfile profile) : AppTest(profile) { run.scanner = &scanner; }
  // Switches the report on and opens it, as a run with "R" does.
  void StartReport() {
    run.options.report = true;
    OpenReport(run);
  }

  platform::FaultPlatform faults{platform};
  RunContext run{faults};
};

// A fixture whose cases run under each naming profile; a suite of it is
// instantiated with
//   INSTANTIATE_TEST_SUITE_P(NamingProfiles, Suite, kEachProfile, ProfileName);
template <typename Fixture>
class UnderEachProfile : public Fixture, public ::testing::WithParamInterface<NamingProfile> {
 protected:
  UnderEachProfile() : Fixture(GetParam()) {}
};

inline const auto kEachProfile = ::testing::Values(NamingProfile::kPosix, NamingProfile::kWin32);

inline std::string ProfileName(const ::testing::TestParamInfo<NamingProfile>& info) {
  return ::testing::PrintToString(info.param);
}

// True when `text` holds `first` and, after it, `second`.
// Handles the file `name` as HandleFile does a file the user named; the
// verdict text.
inline std::string HandleNamed(RunContext& run, std::string_view name) {
  auto file = platform::WalkedEntry::UserNamed(name);
  return HandleFile(run, file).value_or("");
}

inline bool InOrder(const std::string& text, const std::string& first, const std::string& second) {
  const auto a = text.find(first);
  return a != std::string::npos && text.find(second, a + first.size()) != std::string::npos;
}

}  // namespace zorv::app::testing
