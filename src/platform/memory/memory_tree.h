// The tree of the memory backend: directories and files with attributes
// and contents, drive roots, a working directory, and the naming rules of
// the host the tree stands for.
//
// A name is parsed as the profile's host would: a drive ("C:"), a leading
// separator (the root of the current drive), or neither (relative to the
// working directory), then components separated by "/" or "\". "." stays,
// ".." goes up (the root's parent is the root itself).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/memory/memory_contents.h"
#include "platform/name_rules.h"
#include "platform/platform.h"

namespace zorv::platform {

// The host whose names and attributes a memory tree follows.
enum class NamingProfile {
  // Like the POSIX backend: separators "/\:", the walk appends "/". "C:" and
  // a leading separator name the root; other drive letters name nothing.
  // A component is found by the spelling the user typed, then as given,
  // then as the first entry in byte order that differs only in case. A name
  // with a leading "." shows hidden; StoreAttributes stores only read-only (no
  // other attribute has a place on such a host). "." and ".." are listed in
  // every directory, the root included.
  kPosix,
  // Like Win32: separators "\:/", the walk appends "\". Each drive letter has
  // a root of its own (C: always; others once something is added on them).
  // Names are equal ignoring ASCII case, so a directory never holds two
  // that differ only in case; an entry keeps the spelling it was made with.
  // StoreAttributes stores read-only, hidden, system and archive. "." and ".."
  // are listed in every directory but a drive's root.
  kWin32,
};

// "Posix" or "Win32": the profile's name in test listings and messages
// (GoogleTest finds PrintTo beside the type).
inline void PrintTo(NamingProfile profile, std::ostream* out) {
  *out << (profile == NamingProfile::kPosix ? "Posix" : "Win32");
}

struct MemoryNode {
  // The attributes a node stores; kAttrDirectory follows from `directory`.
  static constexpr std::uint32_t kStoredAttributes =
      kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive;

  struct Order {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return EntryNameLess(a, b); }
  };

  bool directory = false;
  // Read-only, hidden, system and archive as stored (kAttrDirectory is
  // implied by `directory`).
  std::uint32_t attributes = 0;
  MemoryNode* parent = nullptr;  // nullptr for a drive's root
  // The node's own number, never given to another node of the tree: the
  // identity its open files report.
  std::uint64_t serial = 0;
  // A file's bytes; shared with the files open on it, which keep them when
  // the entry is removed, as on a POSIX host.
  std::shared_ptr<MemoryContents> contents;
  // A directory's entries in the order a search delivers them.
  std::map<std::string, std::unique_ptr<MemoryNode>, Order> children;
};

// Where a name leads.
struct MemoryLocation {
  MemoryNode* directory = nullptr;  // the directory that holds, or would hold, the entry
  std::string leaf;                 // the entry's name in it: as stored, or as it would be made
  MemoryNode* node = nullptr;       // the entry; nullptr when there is none
};

class MemoryTree {
 public:
  explicit MemoryTree(NamingProfile profile);

  [[nodiscard]] NamingProfile profile() const { return profile_; }

  // How a name's components are found: as the profile's host finds them
  // for the program (kHost, guided by the typed spellings), or as a test
  // that builds the tree spells them (kExact: the spelling given on a POSIX
  // tree; ignoring case on a Win32 tree, as there is no other way).
  enum class Lookup { kHost, kExact };

  // Follows `name` to its last component. Fails with kNoEntry for a missing
  // drive or directory on the way, kNotDirectory for a file on the way. A
  // name without components (a drive or a root) leads to that directory.
  // With a `trustedPrefix` (the part of a walk's name the user gave), a
  // POSIX tree finds only the components wholly inside it as the host
  // finds names; those below are the walk's entries, taken as spelled and
  // separated by "/" alone, as the POSIX backend takes them.
  Status Locate(std::string_view name, Lookup lookup, MemoryLocation* location,
                std::size_t trustedPrefix = std::string_view::npos) const;
  // Like Locate for a name that must be a directory.
  Status LocateDirectory(std::string_view name, Lookup lookup, MemoryNode** directory) const;

  // The spellings the user typed (program arguments), for kHost lookups.
  void SetTypedArguments(std::vector<std::string> typed) { typed_ = std::move(typed); }

  // Makes the directory `name` and the missing ones above it; on a Win32
  // tree a drive root named by a letter is made too. Fails with
  // kNotDirectory when a file is in the way.
  Status MakeDirectories(std::string_view name, MemoryNode** directory);
  // Adds an entry to `directory` (which must not hold `leaf`).
  MemoryNode* AddEntry(MemoryNode* directory, std::string leaf, bool isDirectory,
                       std::uint32_t attributes);
  // Removes the entry `leaf` of `directory`.
  void RemoveEntry(MemoryNode* directory, std::string_view leaf);

  void SetWorkingDirectory(MemoryNode* directory) { workingDirectory_ = directory; }

  // The entries of `directory` that match `pattern` (MatchesWildcard),
  // with "." and ".." where the profile lists them, sorted by EntryNameLess.
  [[nodiscard]] std::vector<DirEntry> List(const MemoryNode* directory, std::string_view pattern) const;
  // The entry a search delivers for `node` under the name `name`.
  [[nodiscard]] DirEntry EntryOf(const MemoryNode* node, std::string_view name) const;
  // The attributes `node` shows under the name `name`.
  [[nodiscard]] std::uint32_t AttributesOf(const MemoryNode* node, std::string_view name) const;
  // Stores `attributes` on `node` as far as the profile's host can.
  void StoreAttributes(MemoryNode* node, std::uint32_t attributes) const;

  // The directory part and the last component of a search pattern.
  void SplitPattern(std::string_view pattern, std::string_view* directory,
                    std::string_view* last) const;

 private:
  struct Start {
    MemoryNode* directory = nullptr;
    std::size_t rest = 0;  // where the components begin
  };
  Status StartOf(std::string_view name, Start* start) const;
  // The child of `directory` that the component `given` (typed as `typed`)
  // names, and the spelling to store or report it under.
  MemoryNode* Find(const MemoryNode* directory, std::string_view given, std::string_view typed,
                   Lookup lookup, std::string* spelling) const;
  [[nodiscard]] bool IsRoot(const MemoryNode* node) const { return node->parent == nullptr; }
  [[nodiscard]] char DriveOf(const MemoryNode* node) const;

  NamingProfile profile_;
  std::uint64_t lastSerial_ = 0;  // the serial of the node made last
  // Drive letter -> root; a POSIX tree has C: alone.
  std::map<char, std::unique_ptr<MemoryNode>> roots_;
  MemoryNode* workingDirectory_;
  std::vector<std::string> typed_;
};

}  // namespace zorv::platform
