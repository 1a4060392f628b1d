// The walk over a target, below every front end: a file the user named, a
// mask, or a directory with its subdirectories, in one order, by one set of
// rules on links, types and pseudo file systems (those of
// Tree::ListEntries), with what differs between front ends as
// parameters.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "platform/platform.h"

namespace zorv::walk {

// What a walk passes over, with its name.
enum class WalkProblem {
  kNameTooLong,  // longer than the rules' limit
  kListFailed,   // a directory that exists but cannot be listed
};

// Where a walk's finds go, in walk order.
class WalkSink {
 public:
  virtual ~WalkSink() = default;
  // A file that passed the rules' file set. The entry may be taken (moved
  // from).
  virtual void File(platform::WalkedEntry& file) = 0;
  // A name the walk passes over; `code` is the system's error number of a
  // failed listing, 0 otherwise.
  virtual void Problem(std::string_view name, WalkProblem problem, int code) = 0;
  // The walk is about to list a directory, which may take a while.
  virtual void BeforeListing() {}
};

// How a front end wants its walks.
struct WalkRules {
  // The longest full name handed on, in bytes: a longer one, a directory's
  // included, is passed over with its problem, never cut (a cut name could
  // name another file). 0: no limit.
  std::size_t longestName = 0;
  // Whether subdirectories whose names begin with "." are passed over.
  bool skipDotDirectories = false;
  // Whether the file of this full name is handed on; every file when unset.
  std::function<bool(std::string_view fullName)> passes;
};

// Walks `path`. A path that finds a file (a file name or a mask) hands on
// the matching files of its directory, without subdirectories: a file the
// path names itself as the user named it (a link there is followed for the
// scan), a mask's matches as its directory's listing delivers them. Any
// other path is a directory, walked files first (each directory's in the
// order of its listing), then its subdirectories depth first. A directory
// a listing found and that cannot be listed is a problem; the directory
// the path names is one when it exists (a path that names nothing finds
// nothing).
void WalkPath(platform::Platform& platform, const WalkRules& rules, WalkSink& sink,
              std::string_view path);

}  // namespace zorv::walk
