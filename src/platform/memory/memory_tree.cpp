/*
 * Turns names into nodes of a directory tree held in memory, following either POSIX or Win32
 * rules, and lists and edits that tree. A lookup starts at the directory StartOf picks from the
 * drive, the leading separator or the working directory; ForEachComponent then cuts the name up
 * and Find matches one piece at a time. Each node is owned by its parent's children map, or by
 * roots_ for a drive's root, so the pointers handed out are only borrowed. Nothing here takes a
 * lock: callers sharing the tree between threads hold their own mutex around each call and the use
 * of its result.
 */
#include "platform/memory/memory_tree.h"

#include <algorithm>

#include "common/ascii_case.h"
#include "platform/memory/memory_errors.h"

namespace zorv::platform {

using common::EqualIgnoringAsciiCase;
using common::UpperAscii;
using common::UpperAsciiChar;

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The upper-cased drive letter `name` starts with ("C:"), or 0.
char DriveLetterOf(std::string_view name) {
  if (name.size() < 2 || name[1] != ':') return 0;
  const char letter = UpperAsciiChar(name[0]);
  return letter >= 'A' && letter <= 'Z' ? letter : 0;
}

// Calls `visit(position, length)` for each component of `name` from `pos`.
// From `slashOnlyFrom` on, only "/" separates.
template <typename Visit>
void ForEachComponent(std::string_view name, std::size_t pos, std::size_t slashOnlyFrom,
                      Visit visit) {
  // With slashOnlyFrom at npos both separators count throughout; a smaller value keeps a "\\" at
  // or after it inside its component.
  auto separates = [&](std::size_t at) {
    return at >= slashOnlyFrom ? name[at] == '/' : IsSeparator(name[at]);
  };
  while (pos < name.size()) {
    // Runs of separators, leading and trailing ones included, yield no empty components: "/a//b/"
    // visits "a" and "b".
    if (separates(pos)) {
      ++pos;
      continue;
    }
    std::size_t end = pos;
    while (end < name.size() && !separates(end)) ++end;
    visit(pos, end - pos);
    pos = end;
  }
}

}  // namespace

MemoryTree::MemoryTree(NamingProfile profile) : profile_(profile) {
  auto root = std::make_unique<MemoryNode>();
  root->directory = true;
  workingDirectory_ = root.get();
  roots_.emplace('C', std::move(root));
}

// Climbs to the root and compares it by identity, since nodes don't record their drive.
char MemoryTree::DriveOf(const MemoryNode* node) const {
  while (node->parent != nullptr) node = node->parent;
  for (const auto& [letter, root] : roots_) {
    if (root.get() == node) return letter;
  }
  return 0;
}

// Sets `rest` to the index where components begin: 2 after a drive, else 0. A separator found
// there is skipped later by ForEachComponent.
Status MemoryTree::StartOf(std::string_view name, Start* start) const {
  if (const char letter = DriveLetterOf(name); letter != 0) {
    const auto root = roots_.find(letter);
    if (root == roots_.end()) return Status::Error(memory_error::kNoEntry);
    start->rest = 2;
    // On Win32 "C:name" is relative to the working directory when it lies
    // on that drive; a POSIX host knows only C:, its root.
    const bool driveRelative = profile_ == NamingProfile::kWin32 &&
                               (name.size() == 2 || !IsSeparator(name[2])) &&
                               DriveOf(workingDirectory_) == letter;
    // With the working directory C:\work on Win32, "C:a" starts in C:\work, while "C:\a" starts at
    // the root.
    start->directory = driveRelative ? workingDirectory_ : root->second.get();
    return Status::Ok();
  }
  start->rest = 0;
  if (!name.empty() && IsSeparator(name[0])) {
    // The root is that of the working directory's own drive, which on Win32 need not be C:.
    MemoryNode* root = workingDirectory_;
    while (root->parent != nullptr) root = root->parent;
    start->directory = root;
  } else {
    start->directory = workingDirectory_;
  }
  return Status::Ok();
}

// Sets `spelling` on a miss too: it is then the name a new entry should get, so a caller can pass
// it straight to AddEntry.
MemoryNode* MemoryTree::Find(const MemoryNode* directory, std::string_view given,
                             std::string_view typed, Lookup lookup, std::string* spelling) const {
  const auto& children = directory->children;
  auto named = [&](std::string_view spelled) -> MemoryNode* {
    const auto found = children.find(spelled);
    if (found == children.end()) return nullptr;
    *spelling = found->first;
    return found->second.get();
  };
  // The entries that equal `given` ignoring case lie together in the
  // children's order, led by the one first in byte order; the upper-cased
  // spelling is the least of them all, so the search starts there.
  auto ignoringCase = [&]() -> MemoryNode* {
    const auto found = children.lower_bound(UpperAscii(given));
    // lower_bound may land on an unrelated later name, so the match must still be confirmed.
    if (found == children.end() || !EqualIgnoringAsciiCase(found->first, given)) return nullptr;
    *spelling = found->first;
    return found->second.get();
  };

  // Win32 ignores case whatever `lookup` asks for.
  if (profile_ == NamingProfile::kWin32) {
    if (MemoryNode* node = ignoringCase()) return node;
    *spelling = std::string(given);
    return nullptr;
  }
  if (lookup == Lookup::kExact) {
    if (MemoryNode* node = named(given)) return node;
    *spelling = std::string(given);
    return nullptr;
  }
  // The order decides between names differing in case: for typed "Readme" and given "README", an
  // entry "Readme" wins over "README", and "readme" is taken only when both are absent.
  if (MemoryNode* node = named(typed)) return node;
  if (MemoryNode* node = named(given)) return node;
  if (MemoryNode* node = ignoringCase()) return node;
  *spelling = std::string(typed);
  return nullptr;
}

// A missing last component is no error: the result is Ok with a null node, and `directory` and
// `leaf` say where the entry would go. With "b" missing, "a/b" succeeds this way but "a/b/c" gives
// kNoEntry, because each component is checked only when the next one is visited. On an error
// `location` is left untouched.
Status MemoryTree::Locate(std::string_view name, Lookup lookup, MemoryLocation* location,
                          std::size_t trustedPrefix) const {
  Start start;
  if (Status s = StartOf(name, &start); !s.ok()) return s;
  // Positions found in `name` are also used to cut `typed`, so both must have the same layout byte
  // for byte.
  const std::string typed =
      profile_ == NamingProfile::kPosix && lookup == Lookup::kHost ? TypedSpelling(name, typed_)
                                                                   : std::string(name);
  MemoryNode* const first = start.directory;
  // A name without components, such as "C:\", yields the start directory itself with an empty
  // leaf; a root stands as its own parent.
  MemoryLocation found{first->parent != nullptr ? first->parent : first, "", first};
  Status status;
  // Below the trusted prefix a POSIX host's names are the walk's, joined
  // with "/": a "\\" there belongs to an entry's name.
  const std::size_t slashOnlyFrom =
      profile_ == NamingProfile::kPosix ? trustedPrefix : std::string_view::npos;
  ForEachComponent(name, start.rest, slashOnlyFrom, [&](std::size_t pos, std::size_t length) {
    // The visitor cannot end the loop, so after a failure the remaining components are passed over
    // and the first error is kept.
    if (!status.ok()) return;
    if (found.node == nullptr) {
      status = Status::Error(memory_error::kNoEntry);
      return;
    }
    if (!found.node->directory) {
      status = Status::Error(memory_error::kNotDirectory);
      return;
    }
    MemoryNode* const directory = found.node;
    const std::string_view given = name.substr(pos, length);
    found.directory = directory;
    if (given == "." || given == "..") {
      found.leaf = std::string(given);
      found.node = given == "." || directory->parent == nullptr ? directory : directory->parent;
    } else {
      // A component is trusted only if it ends within the prefix: with a prefix of 7, "work" in
      // "C:/work/a" ends at 7 and keeps the caller's lookup, while "a" ends at 9 and must match
      // exactly on POSIX.
      const bool trusted = trustedPrefix == std::string_view::npos || pos + length <= trustedPrefix;
      found.node = Find(directory, given, std::string_view(typed).substr(pos, length),
                        trusted ? lookup : Lookup::kExact, &found.leaf);
    }
  });
  if (!status.ok()) return status;
  *location = std::move(found);
  return Status::Ok();
}

// Unlike Locate, reports a missing last component as kNoEntry, so success always delivers a
// directory.
Status MemoryTree::LocateDirectory(std::string_view name, Lookup lookup,
                                   MemoryNode** directory) const {
  MemoryLocation location;
  if (Status s = Locate(name, lookup, &location); !s.ok()) return s;
  if (location.node == nullptr) return Status::Error(memory_error::kNoEntry);
  if (!location.node->directory) return Status::Error(memory_error::kNotDirectory);
  *directory = location.node;
  return Status::Ok();
}

// Reuses directories already there, leaving their attributes alone. A failure undoes nothing:
// "a/../f/b" with a file "f" still leaves a new "a" behind.
Status MemoryTree::MakeDirectories(std::string_view name, MemoryNode** directory) {
  if (const char letter = DriveLetterOf(name);
      letter != 0 && profile_ == NamingProfile::kWin32 && roots_.count(letter) == 0) {
    // The root must exist before StartOf runs, which refuses unknown drives. POSIX gets no new
    // roots, so "D:x" fails there with kNoEntry.
    auto root = std::make_unique<MemoryNode>();
    root->directory = true;
    roots_.emplace(letter, std::move(root));
  }
  Start start;
  if (Status s = StartOf(name, &start); !s.ok()) return s;
  MemoryNode* at = start.directory;
  Status status;
  ForEachComponent(name, start.rest, std::string_view::npos, [&](std::size_t pos, std::size_t length) {
    if (!status.ok()) return;
    const std::string_view given = name.substr(pos, length);
    if (given == ".") return;
    if (given == "..") {
      if (at->parent != nullptr) at = at->parent;
      return;
    }
    std::string spelling;
    MemoryNode* next = Find(at, given, given, Lookup::kExact, &spelling);
    if (next == nullptr) {
      next = AddEntry(at, std::move(spelling), true, 0);
    } else if (!next->directory) {
      status = Status::Error(memory_error::kNotDirectory);
      return;
    }
    at = next;
  });
  if (!status.ok()) return status;
  *directory = at;
  return Status::Ok();
}

// The leaf should be known to be absent: emplace keeps an entry already under that key and returns
// it, discarding the new node.
MemoryNode* MemoryTree::AddEntry(MemoryNode* directory, std::string leaf, bool isDirectory,
                                 std::uint32_t attributes) {
  auto node = std::make_unique<MemoryNode>();
  node->directory = isDirectory;
  node->attributes = attributes & MemoryNode::kStoredAttributes;
  node->parent = directory;
  // Serials only rise, so a file made again under an old name can be told from the one removed.
  node->serial = ++lastSerial_;
  // Contents are shared so that they can outlive the node; directories have none.
  if (!isDirectory) node->contents = std::make_shared<MemoryContents>();
  return directory->children.emplace(std::move(leaf), std::move(node)).first->second.get();
}

// Erasing destroys the node and, for a directory, everything below it, so pointers into that part
// must not be used afterwards. A missing leaf is ignored.
void MemoryTree::RemoveEntry(MemoryNode* directory, std::string_view leaf) {
  const auto found = directory->children.find(leaf);
  if (found != directory->children.end()) directory->children.erase(found);
}

std::uint32_t MemoryTree::AttributesOf(const MemoryNode* node, std::string_view name) const {
  std::uint32_t attributes = node->attributes | (node->directory ? kAttrDirectory : 0);
  // The leading dot hides an entry on POSIX without being stored, which is why the name is passed
  // in; "." and ".." count as hidden too.
  if (profile_ == NamingProfile::kPosix && name.starts_with('.')) attributes |= kAttrHidden;
  return attributes;
}

DirEntry MemoryTree::EntryOf(const MemoryNode* node, std::string_view name) const {
  DirEntry entry;
  entry.name = std::string(name);
  entry.attributes = AttributesOf(node, name);
  // The directory test must come first, as a directory's contents pointer is null.
  entry.size = node->directory ? 0 : node->contents->size();
  return entry;
}

void MemoryTree::StoreAttributes(MemoryNode* node, std::uint32_t attributes) const {
  const std::uint32_t settable = profile_ == NamingProfile::kWin32 ? MemoryNode::kStoredAttributes : kAttrReadOnly;
  // Bits the profile cannot set keep their old value: on POSIX, storing 0 clears read-only but
  // leaves an archive bit given at creation.
  node->attributes = (node->attributes & ~settable) | (attributes & settable);
}

std::vector<DirEntry> MemoryTree::List(const MemoryNode* directory, std::string_view pattern) const {
  std::vector<DirEntry> entries;
  // A Win32 root lists no dot entries; a POSIX root does, with ".." describing the root itself.
  if (profile_ == NamingProfile::kPosix || !IsRoot(directory)) {
    const MemoryNode* parent = IsRoot(directory) ? directory : directory->parent;
    if (MatchesWildcard(pattern, ".")) entries.push_back(EntryOf(directory, "."));
    if (MatchesWildcard(pattern, "..")) entries.push_back(EntryOf(parent, ".."));
  }
  for (const auto& [name, child] : directory->children) {
    if (MatchesWildcard(pattern, name)) entries.push_back(EntryOf(child.get(), name));
  }
  // Sorting comes last so that the dot entries take their place among the names too.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const DirEntry& a, const DirEntry& b) { return EntryNameLess(a.name, b.name); });
  return entries;
}

// The separator stays with the directory part, so "\*" gives "\" and "*", not an empty directory.
// Both results are views into `pattern` and live no longer than its text.
void MemoryTree::SplitPattern(std::string_view pattern, std::string_view* directory,
                              std::string_view* last) const {
  // A POSIX host takes ":" for a drive only as the second character; Win32
  // ends a directory part at any.
  std::size_t cut =
      pattern.find_last_of(profile_ == NamingProfile::kWin32 ? "\\/:" : "/\\");
  if (cut == std::string_view::npos) {
    // "C:*" splits after the colon on both profiles, but "ab:c" stays whole on POSIX, where Win32
    // gives "ab:" and "c".
    cut = profile_ == NamingProfile::kPosix && DriveLetterOf(pattern) != 0 ? 2 : 0;
  } else {
    ++cut;
  }
  *directory = pattern.substr(0, cut);
  *last = pattern.substr(cut);
}

}  // namespace zorv::platform
