// Single operations of a run over the host's real files, for the cases that
// need what only a POSIX host has: symbolic links, and a directory swapped
// for a link while the walk is inside it. Drive C: is a temporary folder;
// the console and keyboard are scripted; deletion of infected files is on.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "../scripted_scanner.h"
#include "app/run_context.h"
#include "platform/testing/test_platform.h"
#include "test_support.h"

namespace zorv::app::testing {

class HostFilesTest : public ::testing::Test {
 protected:
  HostFilesTest() {
    run.scanner = &scanner;
    run.options.deleteInfected = true;
  }

  // The name the walk gives a file below the folder when the folder is the
  // target: the folder as the host spells it, the entry names as they are.
  [[nodiscard]] std::string Walked(const std::string& relative) const {
    return dir.path() + "/" + relative;
  }

  zorv::testing::TempFolder dir;
  platform::TestPlatform platform{dir.path()};
  ScriptedScanner scanner;
  RunContext run{platform};
};

}  // namespace zorv::app::testing
