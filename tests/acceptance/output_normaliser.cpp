/*
 * Rewrites raw program output line by line into comparable text. Both entry points share EachLine,
 * which cuts the text at the given line end and passes each line through a callback. The callback
 * first makes control bytes visible, then puts placeholders for paths, and last replaces the
 * times. The console additionally loses what precedes the loading line and what a carriage return
 * overwrote.
 */
#include "output_normaliser.h"

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string_view>
#include <utility>
#include <vector>

namespace zorv::acceptance {
namespace {

constexpr std::string_view kLoadingLine = " Virus database loading";
constexpr std::string_view kTimeLabel = "Time                 : ";
constexpr std::string_view kNoLineEnd = "<no line end>";

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  // An empty search text matches at every position, so the loop would not end. The search resumes
  // behind the inserted text, so a placeholder is not itself searched.
  if (from.empty()) return;
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

std::string Visible(std::string_view line) {
  std::string out;
  for (const char c : line) {
    // Without the cast, bytes from 0x80 up could be negative and miss the first test; they pass
    // unchanged.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      out += c;
    } else if (byte == 0x07) {
      out += "<BEL>";
    } else if (byte == 0x0A) {
      out += "<LF>";
    } else if (byte == 0x0D) {
      out += "<CR>";
    } else {
      // "<0x1B>" takes six characters and the terminator, which fits.
      char hex[8];
      std::snprintf(hex, sizeof hex, "<0x%02X>", byte);
      out += hex;
    }
  }
  return out;
}

// The ways the program's path and the scanned folder appear in the output,
// with their placeholders; the program's forms come first, since its
// elided form shares the folder's.
std::vector<std::pair<std::string, std::string>> Placeholders(const RunPaths& paths) {
  std::vector<std::pair<std::string, std::string>> forms;
  std::error_code ignored;
  // With the error code, a path that cannot be resolved gives an empty string, skipped below,
  // instead of an exception.
  const std::string canonical = std::filesystem::canonical(paths.program, ignored).string();
  for (const std::string& program : {canonical, paths.program}) {
    if (program.empty()) continue;
    forms.emplace_back(program, "<ZORVCL>");
    forms.emplace_back(
        paths.elidedFolder + std::filesystem::path(program).filename().string(), "<ZORVCL>");
  }
  const std::string& folder = paths.scannedFolder;
  forms.emplace_back(folder, "<SAMPLES>");
  forms.emplace_back(paths.elidedFolder, paths.elidedAs);
  return forms;
}

std::string WithPlaceholders(std::string line, const RunPaths& paths) {
  for (const auto& [form, placeholder] : Placeholders(paths)) ReplaceAll(line, form, placeholder);
  return line;
}

// The lines of `text`, each ended by `lineEnd`, as `show` gives them, one
// per line; a last line without its end is marked.
template <typename Show>
std::string EachLine(std::string_view text, std::string_view lineEnd, Show show) {
  // For "a\nb" with "\n" as the line end the result is "a", then "b<no line end>", each on its own
  // line; empty text gives empty text.
  std::string lines;
  while (!text.empty()) {
    const std::size_t end = text.find(lineEnd);
    lines += show(text.substr(0, end));
    if (end == std::string_view::npos) {
      lines += kNoLineEnd;
      text = {};
    } else {
      text.remove_prefix(end + lineEnd.size());
    }
    lines += '\n';
  }
  return lines;
}

}  // namespace

std::string NormaliseConsole(const std::string& out, const RunPaths& paths) {
  std::string_view console(out);
  // Without a loading line the whole output stays, so an early failure remains readable in the
  // diff.
  if (const std::size_t loading = console.find(kLoadingLine); loading != std::string_view::npos) {
    console.remove_prefix(loading);
  }
  return EachLine(console, "\n", [&](std::string_view line) {
    // Must come before Visible, which would turn the carriage return into "<CR>". "A\rBC" leaves
    // "BC"; a line ending in "\r" would leave nothing, so the input needs plain LF ends.
    if (const std::size_t cr = line.rfind('\r'); cr != std::string_view::npos) {
      line.remove_prefix(cr + 1);
    }
    const std::string shown = WithPlaceholders(Visible(line), paths);
    return shown.starts_with(kTimeLabel) ? std::string(kTimeLabel) + "<hh:mm:ss>" : shown;
  });
}

std::string NormaliseReport(const std::string& report, const RunPaths& paths) {
  // Matches by shape alone, so an impossible date is replaced as well; static, so it is compiled
  // once.
  static const std::regex kStamp(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d)");
  return EachLine(report, "\r\n", [&](std::string_view line) {
    return std::regex_replace(WithPlaceholders(Visible(line), paths), kStamp,
                              "<DD/MM/YYYY hh:mm:ss>");
  });
}

}  // namespace zorv::acceptance
