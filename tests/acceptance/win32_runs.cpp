#include "win32_runs.h"

#include <cstdlib>
#include <string_view>

namespace zorv::acceptance {

namespace {

constexpr std::string_view kSquareUtf8 = "\xE2\x96\xA0";
constexpr std::string_view kSquareCp437 = "\xFE";
constexpr std::string_view kDriveTypeLine = "Drive Type : NTFS";
constexpr std::string_view kReportSection = "--- report.txt\n";

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// Inserts `lines` after the line that starts with `start` at `at` (the
// position of the line feed before it); nothing when there is none.
void InsertAfterLine(std::string& text, std::size_t at, std::string_view lines) {
  if (at == std::string::npos) return;
  const std::size_t end = text.find('\n', at + 1);
  if (end != std::string::npos) text.insert(end + 1, lines);
}

}  // namespace

std::optional<Win32Setting> Win32SettingFromEnvironment() {
  const char* program = std::getenv("ZORV_WIN32_ZORVCL");
  const char* drive = std::getenv("ZORV_WINE_DRIVE");
  const char* root = std::getenv("ZORV_WINE_DRIVE_ROOT");
  if (program == nullptr || drive == nullptr || root == nullptr || drive[0] == '\0') {
    return std::nullopt;
  }
  return Win32Setting{program, drive[0], root};
}

std::string WinePath(const Win32Setting& setting, const std::string& hostPath) {
  std::string relative = hostPath.substr(std::min(setting.driveRoot.size(), hostPath.size()));
  ReplaceAll(relative, "/", "\\");
  if (!relative.starts_with('\\')) relative.insert(0, "\\");
  return std::string(1, setting.drive) + ":" + relative;
}

std::string WithLfLineEnds(const std::string& out) {
  std::string text;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '\r' && i + 1 < out.size() && out[i + 1] == '\n') continue;
    if (out[i] == '\n' && (i == 0 || out[i - 1] != '\r')) text += "<LF without CR>";
    text += out[i];
  }
  return text;
}

std::string Win32Expectation(const std::string& linuxExpected) {
  std::string text = linuxExpected;
  ReplaceAll(text, kSquareUtf8, kSquareCp437);
  ReplaceAll(text, "<SAMPLES>/", "<SAMPLES>\\");
  // The report's line first, so that the console's insertion moves nothing
  // that is still to be found.
  const std::size_t report = text.find(kReportSection);
  if (report != std::string::npos) {
    InsertAfterLine(text, text.find("\nStarted at:", report), std::string(kDriveTypeLine) + "\n");
  }
  // The self-check ends with the last line of the program's own path (an
  // OK line may come before it).
  InsertAfterLine(text, text.rfind("\n<ZORVCL>", report),
                  "\n" + std::string(kDriveTypeLine) + "\n");
  return text;
}

}  // namespace zorv::acceptance
