/*
 * Turns a text source into base files and a base file back into source text. Build parses its
 * arguments, reads and parses the source, makes the image in memory and writes to disk only as its
 * last step. Dump decodes the image, then looks for the header lines that go with it. Both work on
 * a BaseSource, whose content and header are filled separately. Bad arguments print the usage and
 * return kToolUsage, while failures in the work itself go through Fail and return kToolFailed.
 */
#include "tools/zorvbase_commands.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "base/control_record.h"
#include "base/base_image.h"
#include "tools/base_source.h"
#include "tools/tool_files.h"

namespace zorv::tools {
namespace {

constexpr std::string_view kUsage =
    "usage: zorvbase build SOURCE OUTDIR [--name FILE] [--date YEAR-MONTH-DAY]\n"
    "       zorvbase dump BASE\n"
    "       zorvbase record FILE --sample start|entry|tail --region1 OFFSET:LENGTH\n"
    "                       --region2 OFFSET:LENGTH --verdict infected|suspicion --name NAME\n"
    "       zorvbase --help\n";

// An unset name selects the main base file with its control file; an unset date keeps the one from
// the source.
struct BuildOptions {
  std::string source;
  std::string outDir;
  std::optional<std::string> name;
  std::optional<base::BaseDate> date;
};

// Parses the arguments after "build"; false with a message when they do not fit.
bool ParseBuildArguments(const std::vector<std::string>& args, BuildOptions* options,
                         std::string* error) {
  std::vector<std::string> positional;
  // Starts at 1 because args[0] is the command. Options may stand anywhere: for build a.txt --date
  // D out, the step at i = 2 consumes D, the loop goes on at 4, and a.txt and out remain as the
  // two positionals. A repeated option keeps its last value.
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--name" || a == "--date") {
      if (i + 1 == args.size()) {
        *error = a + " needs a value";
        return false;
      }
      const std::string& value = args[++i];
      if (a == "--name") {
        // JoinPath appends this to the output folder, so a slash is refused to keep it a single
        // path component.
        if (value.empty() || value.find('/') != std::string::npos) {
          *error = "--name takes a plain file name";
          return false;
        }
        options->name = value;
      } else {
        base::BaseDate date;
        if (!ParseBaseDate(value, &date, error)) {
          *error = "--date: " + *error;
          return false;
        }
        options->date = date;
      }
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() != 2) {
    *error = "build takes a source and an output folder";
    return false;
  }
  options->source = positional[0];
  options->outDir = positional[1];
  return true;
}

int Fail(std::ostream& err, const std::string& message) {
  err << "zorvbase: " << message << "\n";
  return kToolFailed;
}

int Build(const std::vector<std::string>& args, std::ostream& err) {
  BuildOptions options;
  std::string error;
  if (!ParseBuildArguments(args, &options, &error)) {
    err << "zorvbase: " << error << "\n" << kUsage;
    return kToolUsage;
  }
  std::vector<std::uint8_t> text;
  if (!ReadWholeFile(options.source, &text, &error)) return Fail(err, error);
  BaseSource source;
  if (!ParseBaseSource({reinterpret_cast<const char*>(text.data()), text.size()}, options.source,
                       &source, &error)) {
    return Fail(err, error);
  }
  // Must come before MakeBaseFile and MakeControlRecord, which both take the header; a later
  // change would miss the written bytes.
  if (options.date) source.header.date = options.date;

  std::vector<std::uint8_t> baseFile;
  if (!base::MakeBaseFile(source.content, source.header, &baseFile, &error)) return Fail(err, options.source + ": " + error);
  std::vector<PendingFile> files;
  if (options.name) {
    files.push_back({JoinPath(options.outDir, *options.name), std::move(baseFile)});
  } else {
    // Only the main pair needs a date, so a source without one still builds with --name.
    if (!source.header.date) {
      return Fail(err, options.source + ": no date line; the control file needs the base date");
    }
    // The control record is made from the finished image, so this has to run before baseFile is
    // moved into the list below.
    const base::ControlRecordBytes control = base::MakeControlRecord(baseFile, source.header);
    files.push_back({JoinPath(options.outDir, std::string(base::kMainBaseFileName)),
                     std::move(baseFile)});
    files.push_back({JoinPath(options.outDir, std::string(base::kControlFileName)),
                     std::vector<std::uint8_t>(control.begin(), control.end())});
  }
  // Base and control file go in one call, because a control file is of use only beside the exact
  // image it was made from.
  if (!WriteFilesTogether(files, &error)) return Fail(err, error);
  return kToolOk;
}

// The header of the control file beside `basePath` when that file holds the
// digest of `baseFile`.
std::optional<SourceHeader> ControlFileHeader(const std::string& basePath,
                                              const std::vector<std::uint8_t>& baseFile) {
  const std::string controlPath = SiblingPath(basePath, std::string(base::kControlFileName));
  std::vector<std::uint8_t> bytes;
  std::string ignored;
  // A missing, unreadable or short control file is no error for a dump: the caller falls back to
  // the base file's own block. The size test also guards the fixed-size copy below, which ignores
  // bytes beyond the record.
  if (!FileExists(controlPath) || !ReadWholeFile(controlPath, &bytes, &ignored) ||
      bytes.size() < base::kControlRecordSize) {
    return std::nullopt;
  }
  base::ControlRecordBytes record{};
  std::copy_n(bytes.begin(), record.size(), record.begin());
  const base::BaseControlRecord control = base::BaseControlRecord::Decode(record);
  // A control file in the same folder may belong to another base file, such as one built with
  // --name, so its header counts only when the digests agree.
  if (control.digestText != base::DigestTextOf(baseFile)) return std::nullopt;
  SourceHeader header;
  // Cuts each text to its header capacity; shorter texts pass unchanged.
  header.updateText = control.updateText.substr(0, base::kUpdateTextCapacity);
  header.updateTag = control.updateTag.substr(0, base::kUpdateTagCapacity);
  header.date = control.baseDate;
  return header;
}

int Dump(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 2) {
    err << "zorvbase: dump takes one base file\n" << kUsage;
    return kToolUsage;
  }
  const std::string& path = args[1];
  std::vector<std::uint8_t> file;
  std::string error;
  if (!ReadWholeFile(path, &file, &error)) return Fail(err, error);
  BaseSource source;
  if (!base::DecodeBaseImage(file, &source.content, &error)) return Fail(err, path + ": " + error);
  // The control file wins over the leading block. With neither, the header keeps its initial state
  // and the content is still printed.
  if (auto header = ControlFileHeader(path, file)) {
    source.header = *header;
  } else if (auto own = base::ReadLeadingBlock(file)) {
    source.header = *own;
  }
  out << FormatBaseSource(source);
  return kToolOk;
}

}  // namespace

// Help counts only as the sole argument. The record command is handled in main before this call,
// so here it would end at the usage text like an unknown command.
int RunZorvbase(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    out << kUsage;
    return kToolOk;
  }
  if (!args.empty() && args[0] == "build") return Build(args, err);
  if (!args.empty() && args[0] == "dump") return Dump(args, out, err);
  err << kUsage;
  return kToolUsage;
}

}  // namespace zorv::tools
