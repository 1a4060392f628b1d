// A platform for in-process tests over the host's real files.
//
// Files are real: names go through the POSIX file code, with drive "C:"
// mapped to a folder of the test's choosing. Everything else is scripted
// and captured as ScriptedPlatform describes. Only for a POSIX host; tests
// that need no real files use the memory backend (memory/memory_platform.h),
// which builds for every host.
#pragma once

#include <string>

#include "platform/posix/host_files_platform.h"
#include "platform/testing/scripted_platform.h"

namespace zorv::platform {

class TestPlatform : public HostFilesPlatform<ScriptedPlatform> {
 public:
  // "C:" maps to `driveCRoot`. The drive set starts as C: alone.
  explicit TestPlatform(std::string driveCRoot) : HostFilesPlatform(std::move(driveCRoot)) {}

 protected:
  void ArgumentsChanged() override { files_.SetTypedArguments(TypedArguments()); }
};

}  // namespace zorv::platform
