// A platform for in-process tests over the host's real files.
//
// Files are real: names go through the POSIX files and tree (held as
// members), with drive "C:" mapped to a folder of the test's choosing, and
// show without terminal controls as on the host. Everything else, the
// drives included, is scripted and captured as ScriptedPlatform describes.
// Only for a POSIX host; tests that need no real files use the memory
// backend (memory/memory_platform.h), which builds for every host.
#pragma once

#include <string>

#include "common/utf8_text.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/posix_names.h"
#include "platform/posix/posix_tree.h"
#include "platform/testing/scripted_platform.h"

namespace zorv::platform {

class TestPlatform : public ScriptedPlatform {
 public:
  // "C:" maps to `driveCRoot`. The drive set starts as C: alone.
  explicit TestPlatform(std::string driveCRoot)
      : names_(std::move(driveCRoot)), files_(names_, {}), hostTree_(names_), tree_(*this, hostTree_) {}

  Files& files() override { return files_; }
  Tree& tree() override { return tree_; }
  void ShowName(std::string_view name, std::string* shown) const override {
    common::WithoutTerminalControls(name, shown);
  }

 protected:
  void ArgumentsChanged() override { names_.SetTypedArguments(TypedArguments()); }

 private:
  // The host's tree with the scripted drives.
  class ScriptedDrivesTree final : public TreeWrapper {
   public:
    ScriptedDrivesTree(const TestPlatform& script, Tree& host) : TreeWrapper(host), script_(script) {}
    std::uint32_t LogicalDrives() override { return script_.ScriptedDrives(); }
    DriveCategory DriveCategoryOf(char letter) override { return script_.ScriptedCategoryOf(letter); }

   private:
    const TestPlatform& script_;
  };

  PosixNames names_;
  PosixFiles files_;
  PosixTree hostTree_;
  ScriptedDrivesTree tree_;
};

}  // namespace zorv::platform
