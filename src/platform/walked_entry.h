// An entry of a walk: what a listing learned of one object it found, or
// the name of one the user gave, handed on as a value from the listing to
// the open, the scan and the deletion.
//
// An entry is move-only and opaque above the seam: it tells its name, kind
// and size, and only a backend reaches what identifies the object (on POSIX
// the directory the listing held and the entry's name in it). Entries come
// from a backend's listing (Tree::ListEntries) or from a name the user
// gave (WalkedEntry::UserNamed); no other string becomes one, so nothing a
// walk did not find can be opened, listed or deleted as if it had.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace zorv::platform {

// What a backend keeps of a directory for the entries found in it. Each
// backend has its own kind; a backend that reaches entries by their names
// keeps none.
class EntryPlace {
 public:
  virtual ~EntryPlace() = default;
};

class WalkedEntry {
 public:
  WalkedEntry() = default;
  WalkedEntry(WalkedEntry&&) noexcept = default;
  WalkedEntry& operator=(WalkedEntry&&) noexcept = default;
  WalkedEntry(const WalkedEntry&) = delete;
  WalkedEntry& operator=(const WalkedEntry&) = delete;

  // The entry of the name `name` as the user gave it (a target, the
  // program's own file): reached as named when it is used, links in it
  // followed, the last component included. A directory's name ends with
  // its separator, as a listing's directory entries do. `size` is the
  // file's as a search for the name found it.
  static WalkedEntry UserNamed(std::string_view name, std::uint64_t size = 0) {
    WalkedEntry entry;
    entry.name_.assign(name);
    entry.size_ = size;
    entry.userNamed_ = true;
    return entry;
  }

  // The name the walk shows: the listed directory's name and the entry's
  // own; a directory's ends with the directory separator.
  [[nodiscard]] const std::string& name() const { return name_; }
  // The entry's own name within its directory, as the file system spells it.
  [[nodiscard]] std::string_view leaf() const {
    return std::string_view(name_).substr(leafStart_, name_.size() - leafStart_ - trailing_);
  }
  [[nodiscard]] std::uint32_t attributes() const { return attributes_; }
  // The size the listing gave, or the look of the entry's open when the
  // listing left it to that.
  [[nodiscard]] std::uint64_t size() const { return size_; }
  // True once the open of a file the listing delivered without looking at
  // it found no regular file there any more (gone, or another kind of
  // entry in its place): the walk leaves it out, as a listing that had
  // looked would have.
  [[nodiscard]] bool gone() const { return gone_; }

 private:
  friend class EntryAccess;

  std::string name_;
  std::uint32_t leafStart_ = 0;  // where leaf() begins in name_
  std::uint32_t trailing_ = 0;   // the separator after a directory's leaf
  std::uint32_t attributes_ = 0;
  std::uint64_t size_ = 0;
  bool userNamed_ = false;
  bool sizeLater_ = false;  // the listing left the look to the open
  bool gone_ = false;
  std::shared_ptr<EntryPlace> place_;  // the backend's place of the directory that holds it
  std::shared_ptr<EntryPlace> self_;   // a directory entry's own place, once listed
};

// The backends' side of an entry. Only platform code uses it.
class EntryAccess {
 public:
  // Makes `*entry` (its name's room reused) the entry `leaf` of the listed
  // directory named `directoryName` (ending with its separator); a
  // directory gets `separator` after its name ('\0' for none).
  static void Fill(WalkedEntry* entry, std::string_view directoryName, std::string_view leaf,
                   std::uint32_t attributes, std::uint64_t size, char separator) {
    // One allocation at most, for a name whose room went with a move.
    entry->name_.reserve(directoryName.size() + leaf.size() + 1);
    entry->name_.assign(directoryName).append(leaf);
    entry->leafStart_ = static_cast<std::uint32_t>(directoryName.size());
    entry->trailing_ = 0;
    if (separator != '\0') {
      entry->name_ += separator;
      entry->trailing_ = 1;
    }
    entry->attributes_ = attributes;
    entry->size_ = size;
    entry->userNamed_ = false;
    entry->sizeLater_ = false;
    entry->gone_ = false;
    entry->place_.reset();
    entry->self_.reset();
  }
  // Marks a file delivered without a look: its size (0 until then) and
  // whether it is still a regular file are for its open to find
  // (RecordLook).
  static void LeaveLookToOpen(WalkedEntry* entry) {
    entry->sizeLater_ = true;
    entry->size_ = 0;
  }
  // Records what the open's look at an entry delivered without one found:
  // a regular file of `size` bytes, or (`regular` false) none.
  static void RecordLook(WalkedEntry& entry, bool regular, std::uint64_t size) {
    if (!entry.sizeLater_) return;
    entry.sizeLater_ = false;
    entry.gone_ = !regular;
    entry.size_ = regular ? size : 0;
  }
  [[nodiscard]] static bool UserNamed(const WalkedEntry& entry) { return entry.userNamed_; }
  static std::shared_ptr<EntryPlace>& Place(WalkedEntry& entry) { return entry.place_; }
  [[nodiscard]] static const std::shared_ptr<EntryPlace>& Place(const WalkedEntry& entry) {
    return entry.place_;
  }
  static std::shared_ptr<EntryPlace>& Self(WalkedEntry& entry) { return entry.self_; }
};

}  // namespace zorv::platform
