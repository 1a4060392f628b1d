/*
 * Turns a scanner name into a host path by walking it left to right and growing the path one
 * component at a time. SplitBase picks the folder to start from, and Resolve then looks each
 * component up under the path built so far, in the cache where that applies and otherwise on disk
 * through ResolveComponent. The public lookups differ in the mode they pass for the last
 * component. The mutex is held only for short accesses to the typed arguments and the cache, and
 * is released around the disk lookups.
 */
#include "platform/posix/posix_names.h"

#include <cerrno>
#include <optional>

#include <dirent.h>
#include <sys/stat.h>

#include "common/ascii_case.h"
#include "platform/name_rules.h"

namespace zorv::platform {

using common::EqualIgnoringAsciiCase;
using common::UpperAsciiChar;

namespace {

// A cache of directories must not grow without bound over a walk of a
// whole disk; starting afresh costs one resolution per directory.
constexpr std::size_t kMaxCachedDirectories = 16384;

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// True unless the host says for certain that nothing of that name exists.
bool MayExist(const std::string& hostPath) {
  struct stat st {};
  // lstat looks at the entry itself, so a symbolic link whose target is gone still counts as
  // existing.
  if (::lstat(hostPath.c_str(), &st) == 0) return true;
  return errno != ENOENT && errno != ENOTDIR;
}

bool IsDirectory(const std::string& hostPath) {
  struct stat st {};
  return ::stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The entry of `hostDir` that equals `component` ignoring ASCII case, the
// first in byte order when there are several.
std::optional<std::string> FindIgnoringCase(const std::string& hostDir, std::string_view component) {
  DIR* dir = ::opendir(hostDir.empty() ? "." : hostDir.c_str());
  if (dir == nullptr) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* entry = ::readdir(dir)) {
    std::string_view name = entry->d_name;
    // Keeping the smallest name makes the result independent of the order readdir returns: of
    // "ReadMe" and "README", the second wins because 'E' sorts before 'e'.
    if (EqualIgnoringAsciiCase(name, component) && (!best || name < std::string_view(*best))) {
      best = std::string(name);
    }
  }
  ::closedir(dir);
  return best;
}

// One component: the typed spelling, the given spelling, then any spelling.
std::string ResolveComponent(const std::string& hostDir, std::string_view typed,
                             std::string_view given) {
  if (typed == "." || typed == "..") return std::string(typed);
  if (MayExist(PosixNames::JoinHost(hostDir, typed))) return std::string(typed);
  if (typed != given && MayExist(PosixNames::JoinHost(hostDir, given))) return std::string(given);
  return FindIgnoringCase(hostDir, given).value_or(std::string(typed));
}

}  // namespace

PosixNames::PosixNames(std::string driveCRoot) : driveCRoot_(std::move(driveCRoot)) {}

void PosixNames::SetTypedArguments(std::vector<std::string> typed) {
  const std::lock_guard<std::mutex> locked(mutex_);
  typed_ = std::move(typed);
  // Keys hold only the given components, so entries resolved with the old typed spellings would
  // still be hit.
  directoryCache_.clear();
}

std::string PosixNames::JoinHost(std::string_view hostDir, std::string_view component) {
  std::string joined(hostDir);
  // An empty folder adds no separator, which keeps the path relative; "/" and "a" give "/a", not
  // "//a".
  if (!joined.empty() && joined.back() != '/') joined += '/';
  joined += component;
  return joined;
}

Status PosixNames::SplitBase(std::string_view name, std::string* base, std::size_t* rest) const {
  if (name.size() >= 2 && name[1] == ':' && IsDriveLetter(name[0])) {
    if (UpperAsciiChar(name[0]) != 'C') return Status::Error(ENOENT);
    *base = driveCRoot_;
    *rest = 2;
  } else if (!name.empty() && IsSeparator(name[0])) {
    base->assign(1, '/');
    *rest = 0;
  } else {
    base->clear();
    *rest = 0;
  }
  return Status::Ok();
}

Status PosixNames::Resolve(std::string_view name, Last lastMode, std::string* hostPath) {
  std::string base;
  std::size_t pos = 0;
  if (Status s = SplitBase(name, &base, &pos); !s.ok()) return s;
  std::string typed;
  {
    const std::lock_guard<std::mutex> locked(mutex_);
    typed = TypedSpelling(name, typed_);
  }

  std::string host = base;
  // With the root "/", the name "C:\Foo\\bar" builds the key "/|Foo/bar/", so the kind and number
  // of separators make no difference, but case does.
  std::string key = base + '|';
  while (pos < name.size()) {
    if (IsSeparator(name[pos])) {
      ++pos;
      continue;
    }
    const std::size_t end = ComponentEnd(name, pos, [&](std::string_view whole) {
      return MayExist(JoinHost(host, whole));
    });
    const std::string_view given = name.substr(pos, end - pos);
    // Offsets found in the name are applied to the typed spelling too, so both must line up byte
    // for byte; substr throws if pos lies past the end.
    const std::string_view typedComponent = std::string_view(typed).substr(pos, end - pos);
    // Trailing separators do not count: in "C:\dir\" the component "dir" is the last.
    const bool last = name.find_first_not_of("/\\", end) == std::string_view::npos;
    // Must come before the cache lookup, whose continue would otherwise repeat this component
    // forever.
    pos = end;

    key += given;
    key += '/';
    const bool cached = !last || lastMode == Last::kCache;
    if (cached) {
      const std::lock_guard<std::mutex> locked(mutex_);
      if (auto hit = directoryCache_.find(key); hit != directoryCache_.end()) {
        host = hit->second;
        continue;
      }
    }
    if (last && lastMode == Last::kFirstTry) {
      host = JoinHost(host, typedComponent);
      break;
    }
    host = JoinHost(host, ResolveComponent(host, typedComponent, given));
    // A component that is missing or no directory is looked up again next time, so an entry
    // created later is found.
    if (cached && IsDirectory(host)) {
      const std::lock_guard<std::mutex> locked(mutex_);
      if (directoryCache_.size() >= kMaxCachedDirectories) directoryCache_.clear();
      // If another thread stored the same key meanwhile, emplace keeps that entry.
      directoryCache_.emplace(key, host);
    }
  }
  *hostPath = host.empty() ? "." : host;
  return Status::Ok();
}

Status PosixNames::ToHostPath(std::string_view name, std::string* hostPath) {
  return Resolve(name, Last::kResolve, hostPath);
}

Status PosixNames::ToHostPathFirstTry(std::string_view name, std::string* hostPath) {
  return Resolve(name, Last::kFirstTry, hostPath);
}

std::string PosixNames::HostSpelling(std::string_view typed) {
  std::string host;
  if (!ToHostPath(typed, &host).ok()) return common::UpperAscii(typed);
  // On success the path is at least ".", so back() is valid.
  if (!typed.empty() && IsSeparator(typed.back()) && host.back() != '/') host += '/';
  return host;
}

Status PosixNames::ToHostDirectory(std::string_view name, std::string* hostPath) {
  return Resolve(name, Last::kCache, hostPath);
}

}  // namespace zorv::platform
