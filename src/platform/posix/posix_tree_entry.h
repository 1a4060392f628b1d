// Reaching the entries of a walk on the host, for listing, scanning and
// deletion; the Win32 counterpart, which opens each entry as itself and
// checks its real path, is win32_held_entry.
//
// A user-named entry (a target, the program's own file) is resolved like
// any name: links followed, case resolved, "\" a separator. What a listing
// delivered is reached from the directory that listing held open: a
// directory is opened below it with O_NOFOLLOW | O_DIRECTORY, a file held
// by an O_PATH descriptor without following, each by its own name as the
// file system spelled it. So an entry swapped for a symbolic link (or a
// directory for a file) between the listing and the use fails (ELOOP,
// ENOTDIR) instead of leading out of the tree, and no path is resolved
// again from the root.
#pragma once

#include <memory>
#include <string>

#include <sys/stat.h>

#include "platform/platform.h"
#include "platform/posix/posix_names.h"
#include "platform/posix/posix_status.h"

namespace zorv::platform {

// Refuses anything but a regular file: EISDIR for a directory, ELOOP for a
// symbolic link, EINVAL for any other kind.
Status RefuseNonRegular(const struct stat& st);

// A regular file found by a walk, held by an O_PATH descriptor: that opens
// nothing of the file, so a FIFO or device found in its place is looked at,
// never opened. Whatever the entry leads to later, the descriptor stays on
// this inode.
struct HeldFile {
  UniqueFd fd;
  struct stat st {};
};

// Holds the entry `leaf` of `directory` when it is a regular file; a link
// is followed only when `follow` says so. A look that finds anything else
// keeps no descriptor of it: `held->st` still tells what it found.
Status HoldRegularFile(int directory, const char* leaf, bool follow, HeldFile* held);

// A directory of a walk, open while its listings and the entries found in
// it last: a file scanned from it is deleted through it.
struct TreeDirectory final : EntryPlace {
  UniqueFd fd;
  bool onPseudoFileSystem = false;  // asked once, when it was opened
  bool listed = false;              // its position has moved past the start
};

// The open directory of the walk's directory entry `directory`: the one
// its first listing opened, which the entry keeps for the next; otherwise
// opened now, a user-named one as named, a listed one below the directory
// its listing held.
Status ReachDirectory(PosixNames& names, WalkedEntry& directory,
                      std::shared_ptr<TreeDirectory>* opened);

// Where a walked file is: the directory that holds it and its name there;
// `follow` for a user-named file, whose last component may be a link the
// user named.
struct FileInTree {
  std::shared_ptr<TreeDirectory> directory;
  std::string leaf;
  bool follow = false;
};
Status ReachFile(PosixNames& names, const WalkedEntry& file, FileInTree* found);

}  // namespace zorv::platform
