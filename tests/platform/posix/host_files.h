// The host's files and tree over one set of names, composed as the POSIX
// backend composes them, for the tests of either without the rest of a
// platform.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/posix/posix_files.h"
#include "platform/posix/posix_names.h"
#include "platform/posix/posix_tree.h"

namespace zorv::platform::testing {

struct HostFiles {
  // "C:" maps to `driveCRoot`.
  explicit HostFiles(std::string driveCRoot) : names(std::move(driveCRoot)) {}
  // The arguments as typed, which guide the case resolution of names.
  void SetTypedArguments(std::vector<std::string> typed) { names.SetTypedArguments(std::move(typed)); }

  PosixNames names;
  PosixFiles files{names, {}};
  PosixTree tree{names};
};

}  // namespace zorv::platform::testing
