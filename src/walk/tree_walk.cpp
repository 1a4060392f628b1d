#include "walk/tree_walk.h"

#include <memory>
#include <string>

#include "common/ascii_case.h"
#include "common/name_parts.h"
#include "platform/name_rules.h"

namespace zorv::walk {
namespace {

constexpr std::string_view kEveryEntry = "*.*";

bool IsDirectoryOrLabel(std::uint32_t attributes) {
  return (attributes & (platform::kAttrDirectory | platform::kAttrVolumeLabel)) != 0;
}

// A walk of one path: the platform, the rules and where the finds go.
class TreeWalk {
 public:
  TreeWalk(platform::Platform& platform, const WalkRules& rules, WalkSink& sink)
      : platform_(platform), rules_(rules), sink_(sink) {}

  void Walk(std::string_view path) {
    // A target over the limit is refused whole, like an over-long entry.
    if (!FitsNameLimit(path)) return;
    auto search = platform_.files().FindFirst(path);
    platform::DirEntry found;
    bool foundFile = false;
    while (search && !foundFile && search->Next(&found)) foundFile = !IsDirectoryOrLabel(found.attributes);
    search.reset();

    if (!foundFile) {
      std::string directoryName(path);
      if (!EndsWithDirectorySeparator(directoryName)) directoryName += platform_.tree().DirectorySeparator();
      auto directory = platform::WalkedEntry::UserNamed(directoryName);
      WalkDirectory(directory, true);
      return;
    }
    const std::string_view directoryName = common::SplitName(path, platform_.tree().Separators()).directory;
    const std::string_view leaf = path.substr(directoryName.size());
    if (!platform::HasWildcards(leaf)) {
      // The file the target names, as the user named it: a link there is
      // followed for the scan.
      auto file = platform::WalkedEntry::UserNamed(std::string(directoryName) + found.name, found.size);
      HandleFile(file);
      return;
    }
    // A mask: the matching files of the directory it names.
    auto directory = platform::WalkedEntry::UserNamed(directoryName);
    static_cast<void>(WalkFiles(directory, leaf, true));
  }

 private:
  // Whether `path` already ends a directory part. ":" ends a drive letter,
  // not a directory, so "C:" is walked from its root.
  [[nodiscard]] bool EndsWithDirectorySeparator(std::string_view path) const {
    return !path.empty() && path.back() != ':' &&
           platform_.tree().Separators().find(path.back()) != std::string_view::npos;
  }

  // Whether a full name fits the limit of a name; a longer one is passed
  // over with its problem.
  bool FitsNameLimit(std::string_view fullName) {
    if (rules_.longestName == 0 || fullName.size() <= rules_.longestName) return true;
    sink_.Problem(fullName, WalkProblem::kNameTooLong, 0);
    return false;
  }

  void HandleFile(platform::WalkedEntry& file) {
    if (rules_.passes && !rules_.passes(file.name())) return;
    if (FitsNameLimit(file.name())) sink_.File(file);
  }

  // Whether the directory `directory` (ending with its separator) that the
  // user named exists: a drive root when its drive does, any other
  // directory as an entry of its parent with that very name. A mask that
  // matched no file is no directory, even where it matches the names of
  // directories.
  [[nodiscard]] bool DirectoryExists(std::string_view directory) const {
    const std::string_view name = directory.substr(0, directory.size() - 1);
    if (name.empty()) return true;
    if (name.size() == 2 && name[1] == ':') {
      return platform::InDriveSet(platform_.tree().LogicalDrives(), common::UpperAsciiChar(name[0]));
    }
    const std::size_t parentLength = common::SplitName(name, platform_.tree().Separators()).directory.size();
    const std::string lastComponent = common::UpperAscii(name.substr(parentLength));
    auto search = platform_.files().FindFirst(name);
    platform::DirEntry entry;
    while (search && search->Next(&entry)) {
      if ((entry.attributes & platform::kAttrDirectory) != 0 &&
          common::UpperAscii(entry.name) == lastComponent) {
        return true;
      }
    }
    return false;
  }

  // Hands on the files of `directory` that match `pattern`; false when
  // the directory cannot be listed. That is a problem for a directory a
  // listing found, which it names whatever its listing's failure says (a
  // name is never looked up again, which could follow a link put in its
  // place); for the directory the user named (`named`), only when it
  // exists: a target that names nothing is no error.
  bool WalkFiles(platform::WalkedEntry& directory, std::string_view pattern, bool named) {
    platform::Status status;
    auto files = platform_.tree().ListEntries(directory, pattern, platform::TreeListing::kFiles, &status);
    if (!status.ok()) {
      if (!named || DirectoryExists(directory.name())) {
        sink_.Problem(directory.name(), WalkProblem::kListFailed, status.code);
      }
      return false;
    }
    platform::WalkedEntry file;
    while (files && files->Next(&file)) {
      if (!IsDirectoryOrLabel(file.attributes())) HandleFile(file);
    }
    return true;
  }

  // Walks the directory `directory`, whose name ends with its separator: its
  // files, then its subdirectories. Each is listed anew for the second pass;
  // a directory whose files cannot be listed is not listed again. `named`:
  // the directory the user named.
  void WalkDirectory(platform::WalkedEntry& directory, bool named) {
    sink_.BeforeListing();
    if (!WalkFiles(directory, kEveryEntry, named)) return;
    platform::WalkedEntry entry;
    auto subdirectories =
        platform_.tree().ListEntries(directory, kEveryEntry, platform::TreeListing::kDirectories, nullptr);
    while (subdirectories && subdirectories->Next(&entry)) {
      if ((entry.attributes() & platform::kAttrDirectory) == 0) continue;
      if (rules_.skipDotDirectories && entry.leaf().starts_with('.')) continue;
      const std::string_view name = entry.name();
      if (FitsNameLimit(name.substr(0, name.size() - 1))) WalkDirectory(entry, false);
    }
  }

  platform::Platform& platform_;
  const WalkRules& rules_;
  WalkSink& sink_;
};

}  // namespace

void WalkPath(platform::Platform& platform, const WalkRules& rules, WalkSink& sink,
              std::string_view path) {
  TreeWalk(platform, rules, sink).Walk(path);
}

}  // namespace zorv::walk
