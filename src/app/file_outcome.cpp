#include "app/file_outcome.h"

#include "app/report.h"
#include "app/run_end.h"
#include "common/name_parts.h"
#include "common/utf8_text.h"

namespace zorv::app {
namespace {

constexpr std::size_t kShownWholeBelow = 55;
constexpr std::size_t kLongestNameAndExtension = 55;
constexpr std::size_t kNameCut = 40;
constexpr std::string_view kCutMark = "[...]";
constexpr std::string_view kElision = "...";

// Writes the elided directory part of `fullName` into `*shown`.
void ElidedDirectoryInto(std::string_view fullName, const platform::Tree& tree,
                         std::string* shown) {
  const char separator = tree.DirectorySeparator();
  shown->clear();
  if (separator == '\\') {
    // Names with drive letters keep the drive: "C:\...\".
    *shown += fullName.front();
    *shown += ":\\...\\";
    return;
  }
  const bool absolute = tree.Separators().find(fullName.front()) != std::string_view::npos ||
                        (fullName.size() > 1 && fullName[1] == ':');
  if (absolute) *shown += separator;
  *shown += kElision;
  *shown += separator;
}

// The file's name on the progress line and whether the console's width
// cut it.
struct ProgressName {
  std::string_view whole;  // DisplayName of the shown name
  bool cut = false;
};

// A line of the file's own after a cut progress name starts afresh with the
// whole name, so that it reads as it does on a wide console.
void RestartWithWholeName(platform::Console& console, const ProgressName& progress) {
  if (!progress.cut) return;
  console.Write("\r");
  console.ClearToEndOfLine();
  console.Write(progress.whole);
}

// Deletes a file that earned a verdict and says how that went, in the
// report (whose failure text has two trailing blanks) and then on the
// console. `shownName` is the name as lines show it.
void DeleteWithVerdict(RunContext& run, const platform::WalkedEntry& file,
                       const platform::ScannedObject* scanned, std::string_view shownName,
                       std::string_view deletedText) {
  const bool deleted = DeleteFileForced(run, file, scanned) == 0;
  const std::string name(shownName);
  WriteDoneLine(run, NameLine(shownName, deleted ? deletedText : " : delete I/O error  "),
                name + std::string(deleted ? deletedText : " : delete I/O error "));
}

// The question after Esc whether the scan is to be cancelled.
void AskCancel(RunContext& run) {
  platform::Console& console = run.platform.console();
  console.ClearToEndOfLine();
  console.Write("Cancel scan process? (Yes/No): ");
  run.lastKey = console.ReadKey();
  console.Write(std::string(" ") + static_cast<char>(run.lastKey));
  if (run.lastKey == 'Y' || run.lastKey == 'y') {
    WriteReportStamp(run, "Zorv! aborted at: ");
    FinishRun(run, kExitCancelled);
  }
  console.Write("\r");
  run.lastKey = 0;
  if (console.KeyWaiting()) run.lastKey = console.ReadKey();
  console.ClearToEndOfLine();
}

// A clean file: its OK line, or a carriage return so that the next name
// overwrites it; then a look at the keyboard.
void FinishCleanFile(RunContext& run, std::string_view shownName, const ProgressName& progress) {
  platform::Console& console = run.platform.console();
  if (run.options.okMessages) {
    WriteReportLine(run, NameLine(shownName, " : Ok!"));
    RestartWithWholeName(console, progress);
    console.Write(" : Ok!");
    console.EndLine();
  } else {
    console.Write("\r");
  }
  if (console.KeyWaiting()) run.lastKey = console.ReadKey();
  if (run.lastKey == platform::kKeyEsc) AskCancel(run);
}

}  // namespace

std::optional<std::string> HandleFile(RunContext& run, platform::WalkedEntry& file) {
  platform::Status opened;
  auto open = run.platform.tree().OpenEntry(file, &opened);
  if (file.gone()) return std::nullopt;
  return HandleScannedFile(run, file, [&] {
    return walk::ScanAndClose(file, std::move(open), opened, [&](const walk::OpenedFile& found) {
      return run.scanner->ScanFile(run, found);
    });
  });
}

std::string HandleScannedFile(RunContext& run, const platform::WalkedEntry& file,
                              const std::function<engine::ScanOutcome()>& scan) {
  const std::string_view fullName = file.name();
  platform::Console& console = run.platform.console();
  // The names of one file after another keep their room: showing a file
  // costs no allocation once the rooms fit its names.
  thread_local std::string shownRoom;
  thread_local std::string displayRoom;
  console.ShowName(fullName, &shownRoom);
  const std::string_view shownName = shownRoom;
  DisplayName(shownName, run.platform.tree(), &displayRoom);
  ProgressName progress{displayRoom};
  const std::string_view fitted = FitToConsoleWidth(progress.whole, console.ConsoleWidth());
  progress.cut = fitted.size() != progress.whole.size();
  console.ClearToEndOfLine();
  console.Write(fitted);
  const engine::ScanOutcome outcome = scan();
  std::string verdict = engine::VerdictText(outcome.result);
  const engine::VerdictTraits traits = engine::TraitsOf(verdict);
  const platform::ScannedObject* scanned = outcome.scanned ? &*outcome.scanned : nullptr;
  if (traits.ioError) ++run.stats.ioErrors;

  const bool verdictLine = !traits.quiet;
  if (verdictLine) {
    RestartWithWholeName(console, progress);
    progress.cut = false;  // the verdict line ends the line that held the cut name
  }
  console.SetTextColor(platform::kColorWhite);
  if (verdictLine) {
    const std::string shown = NameLine("", verdict);  // a blank and the verdict
    WriteReportLine(run, NameLine(shownName, shown));
    console.Write(shown);
    console.EndLine();
  }
  console.SetTextColor(platform::kColorLightGrey);

  const bool infected = traits.infected;
  const bool suspicious = traits.suspicious;
  if (infected) {
    ++run.stats.infectedFiles;
    if (run.options.deleteInfected) {
      DeleteWithVerdict(run, file, scanned, shownName, " : infected file deleted ");
    }
  }
  if (suspicious) {
    ++run.stats.suspiciousFiles;
    if (run.options.deleteSuspicious) {
      DeleteWithVerdict(run, file, scanned, shownName, " : file deleted! ");
    }
  }
  if (!infected && !suspicious) FinishCleanFile(run, shownName, progress);
  return verdict;
}

void DisplayName(std::string_view fullName, const platform::Tree& tree,
                 std::string* shown) {
  if (fullName.size() < kShownWholeBelow) {
    shown->assign(fullName);
    return;
  }
  const common::NameParts parts = common::SplitName(fullName, tree.Separators());
  ElidedDirectoryInto(fullName, tree, shown);
  if (parts.name.size() + parts.extension.size() > kLongestNameAndExtension) {
    *shown += parts.name.substr(0, kNameCut);
    *shown += kCutMark;
  } else {
    *shown += parts.name;
  }
  *shown += parts.extension;
}

std::string DisplayName(std::string_view fullName, const platform::Tree& tree) {
  std::string shown;
  DisplayName(fullName, tree, &shown);
  return shown;
}

std::string_view FitToConsoleWidth(std::string_view progressName, std::size_t width) {
  if (width == 0) return progressName;
  const std::size_t fits = width - 1;
  if (common::ColumnCount(progressName) <= fits) return progressName;
  return progressName.substr(0, common::PrefixOfColumns(progressName, fits));
}

int DeleteFileForced(RunContext& run, const platform::WalkedEntry& file,
                     const platform::ScannedObject* scanned) {
  return run.platform.tree().RemoveScannedFile(file, scanned).code;
}

}  // namespace zorv::app
