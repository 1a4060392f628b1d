// Maps the scanner's names onto host paths. (Win32 needs no such map: its
// names are the system's own, found without regard to case.)
//
// The scanner speaks the names of its reference platform: "C:" is a drive,
// "\" and "/" separate components, and names match without regard to ASCII
// case. On the host, "C:" is a configurable folder (the root "/" by default)
// and the only drive letter; a name without a drive is relative to the
// current directory, or absolute when it starts with a separator.
//
// Each component is resolved in this order: the spelling the user typed on
// the command line (a name may come in another case than typed, so the
// typed arguments are kept and consulted for the prefix they share with it),
// the spelling given, then the first entry of the directory in byte order
// that equals it ignoring ASCII case. A component that matches nothing keeps
// its spelling, so creating a file uses the name as given. Resolved
// directories are cached: a walk resolves each directory prefix once, not
// once for every file in it.
//
// "\" separates like "/", except where a host entry's own name holds a
// backslash (a walk joins such names with "/"): a run of a name up to the
// next "/" that exists as one entry, spelled exactly so, is taken as that
// entry.
//
// Names may be resolved from several threads at once: the typed spellings
// and the cache are guarded by a mutex, the host looked at without it.
#pragma once

#include <algorithm>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/platform.h"

namespace zorv::platform {

class PosixNames {
 public:
  explicit PosixNames(std::string driveCRoot);

  // The arguments as the user typed them (without the program path).
  void SetTypedArguments(std::vector<std::string> typed);

  // The host path of `name`, case resolved. Fails with ENOENT for a drive
  // letter other than C. The last component is resolved but not cached.
  Status ToHostPath(std::string_view name, std::string* hostPath);
  // Like ToHostPath for a name that is a directory: every component is cached.
  Status ToHostDirectory(std::string_view name, std::string* hostPath);
  // Like ToHostPath, with the last component left in the first spelling
  // tried (the typed one), for a caller that tries it before asking for the
  // full resolution: a walk's names exist as spelled, which saves a lookup.
  Status ToHostPathFirstTry(std::string_view name, std::string* hostPath);

  // A typed target as the host spells it: the host path of ToHostPath, with
  // a separator at its end when the target ends with one (the target then
  // names a directory). A drive other than C keeps today's form, the target
  // upper-cased, and names nothing.
  std::string HostSpelling(std::string_view typed);

  [[nodiscard]] const std::string& driveCRoot() const { return driveCRoot_; }

  // "/" and "\" separate components; ":" only ends a drive letter.
  static bool IsSeparator(char c) { return c == '/' || c == '\\'; }
  // The host folder a name starts from ("" for the current directory) and
  // the offset of its first component; fails for drives other than C.
  Status SplitBase(std::string_view name, std::string* base, std::size_t* rest) const;
  // The end of the component that starts at `pos`: the next separator, or
  // the next "/" when the run up to it holds a "\" and `existsWhole` says an
  // entry of exactly that name exists.
  template <typename ExistsWhole>
  static std::size_t ComponentEnd(std::string_view name, std::size_t pos, ExistsWhole existsWhole) {
    const std::size_t slash = std::min(name.find('/', pos), name.size());
    const std::size_t backslash = name.find('\\', pos);
    if (backslash < slash && existsWhole(name.substr(pos, slash - pos))) return slash;
    return std::min(slash, backslash);
  }
  // Appends one component to a host path.
  static std::string JoinHost(std::string_view hostDir, std::string_view component);

 private:
  enum class Last { kResolve, kFirstTry, kCache };
  Status Resolve(std::string_view name, Last last, std::string* hostPath);

  std::string driveCRoot_;
  std::mutex mutex_;  // guards typed_ and directoryCache_
  std::vector<std::string> typed_;
  // Program-level directory name (base, then the given components) -> host path.
  std::unordered_map<std::string, std::string> directoryCache_;
};

}  // namespace zorv::platform
