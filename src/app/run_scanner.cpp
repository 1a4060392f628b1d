#include "app/run_scanner.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/banner_and_usage.h"
#include "app/file_outcome.h"
#include "app/options.h"
#include "app/report.h"
#include "app/run_end.h"
#include "app/version.h"
#include "app/walk.h"
#include "base/base_loader.h"

namespace zorv::app {
namespace {

// Code page 437 square between the record count and the update text.
constexpr std::string_view kCountSquare = "\xFE";

// The run's report and forced deletion, lent to the base loader. The
// loader deletes only its own temporary file, a name the program makes: it
// goes as an entry, whatever its attributes, and a link of that name goes
// as a link.
class RunBaseLoadServices final : public base::BaseLoadServices {
 public:
  explicit RunBaseLoadServices(RunContext& run) : run_(run) {}
  void WriteReportLine(std::string_view text) override { app::WriteReportLine(run_, text); }
  void DeleteFileForced(std::string_view name) override {
    static_cast<void>(run_.platform.files().RemoveEntry(name));
  }

 private:
  RunContext& run_;
};

[[noreturn]] void EndRunOnBaseFailure(RunContext& run, const base::BaseLoadFailure& failure) {
  if (failure.kind == base::BaseLoadFailure::Kind::kCorrupted) FinishRun(run, kExitBaseCorrupted);
  RuntimeError(run, failure.code, failure.operation, failure.name);
}

// Loads the base and shows and reports how many records it holds.
void LoadBase(RunContext& run, const RunCollaborators& with) {
  platform::Console& console = run.platform.console();
  console.Write(" Virus database loading");
  with.loadBase(run);
  console.Write("\r");
  console.ClearToEndOfLine();

  const std::string count = std::to_string(run.recordCount);
  const std::string update = run.updateText + " [" + run.updateTag + "]";
  WriteReportLine(run, "Virus: " + count + "  Update: " + update);
  if (run.recordCount > 0) {
    console.Write("Virus: " + count + " " + std::string(kCountSquare) + " Update: " + update);
  } else {
    console.Write("Base not load! ");
  }
  console.EndLine();
}

// The program's own file goes through HandleFile like any walked file, as
// the name of a target does.
void CheckOwnFile(RunContext& run, const std::string& ownPath) {
  platform::Console& console = run.platform.console();
  auto ownFile = platform::WalkedEntry::UserNamed(ownPath);
  std::string result = HandleFile(run, ownFile).value_or("");
  if (result.empty()) result = " : Ok";
  console.Write(console.ShownName(ownPath));
  console.SetTextColor(platform::kColorWhite);
  console.Write(" " + result);
  console.EndLine();
  console.SetTextColor(platform::kColorLightGrey);
}

// The target named on the command line: every drive of the set read at
// start-up, or one path.
void ScanTarget(RunContext& run, const std::string& target, std::uint32_t drives) {
  if (target == "*" || target == "*:") {
    ScanAllDrives(run, drives);
    return;
  }
  if (target.size() > 1 && target[1] == ':') {
    const std::string line = DriveTypeLine(run, target[0]);
    WriteReportLine(run, line);
    run.platform.console().EndLine();
    run.platform.console().Write(line);
    run.platform.console().EndLine();
  }
  WalkPath(run, run.platform.tree().HostSpelling(target));
}

// The arguments of the run. An empty argument (a pair of quotes with nothing
// between them) is no argument: as a target it would name the root of the
// current drive.
std::vector<std::string> CommandLine(platform::Platform& platform) {
  std::vector<std::string> arguments = platform.process().Arguments();
  const auto empty = std::remove_if(arguments.begin() + 1, arguments.end(),
                                    [](const std::string& argument) { return argument.empty(); });
  arguments.erase(empty, arguments.end());
  return arguments;
}

}  // namespace

void InitRun(RunContext& run) {
  run.virusBase.Release();
  run.stats = ScanStats{};
  run.recordCount = 0;
  run.options = ScanOptions{};
}

void RunScanner(platform::Platform& platform, const RunCollaborators& with) {
  const std::vector<std::string> arguments = CommandLine(platform);
  // "--help", "-h" or "--version" alone answers and ends before any run.
  if (arguments.size() == 2 && (arguments[1] == "--help" || arguments[1] == "-h")) {
    PrintUsage(platform.console());
    platform.process().Exit(kExitNormal);
  }
  if (arguments.size() == 2 && arguments[1] == "--version") {
    PrintVersionLine(platform.console());
    platform.process().Exit(kExitNormal);
  }
  platform.console().SetTitle("Zorv! " ZORV_VERSION " ");
  RunContext run(platform);
  run.scanner = &with.scanner;
  InitRun(run);
  run.options = ParseOptions(arguments);
  if (run.options.report) OpenReport(run);
  const std::uint32_t drives = platform.tree().LogicalDrives();

  PrintBanner(platform.console());
  WriteReportStamp(run, "\"Zorv! console\" created report at:");
  LoadBase(run, with);
  run.scanner->BaseLoaded(run);
  TakeStartMark(run);
  platform.console().EndLine();
  CheckOwnFile(run, arguments.front());
  WriteReportStamp(run, "Started at: ");

  if (arguments.size() < 2) {
    ShowUsageAndPrompt(run);
    if (run.lastKey != platform::kKeyEsc) ScanAllDrives(run, drives);
    FinishRun(run, kExitNoArguments);
  }
  ScanTarget(run, arguments[1], drives);
  WriteReportLine(run, "");
  WriteReportStamp(run, "Zorv! stoped at: ");
  FinishRun(run, kExitNormal);
}

void LoadVirusBaseIntoRun(RunContext& run) {
  RunBaseLoadServices services(run);
  base::BaseLoadResult loaded =
      base::LoadVirusBase(run.platform, {.virusList = run.options.virusList}, services);
  if (loaded.failure) EndRunOnBaseFailure(run, *loaded.failure);
  run.virusBase = std::move(loaded.records);
  run.recordCount = loaded.recordCount;
  run.updateText = std::move(loaded.updateText);
  run.updateTag = std::move(loaded.updateTag);
}

}  // namespace zorv::app
