// The POSIX backend of the platform seam: the process, the console with its
// keyboard, the files and the tree of the host, composed over one
// PosixNames, the names' case resolution that the files, the tree and the
// interrupt file share.
//
// NewHostPlatform (host_platform.h) makes it for the programs. The
// constructor opens /dev/null on any closed standard descriptor,
// installs the signal handlers (Ctrl-C ends the process with 130, a
// termination signal with 128 + its number, each after restoring the
// terminal, ending an open console line and removing the interrupt file;
// Ctrl-Z restores the terminal and stops, continuing puts the run's key
// mode, colours and title back), and, when standard input is a terminal,
// switches it to key mode for the run while the process is in the
// terminal's foreground. The arguments are taken as typed: argument 0
// becomes the full path of the running executable, every argument is kept
// whole, and the typed spellings guide the case resolution of names (see
// posix_names.h).
// `driveCRoot` is the host folder that stands for drive C:.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/posix_console.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/posix_names.h"
#include "platform/posix/posix_process.h"
#include "platform/posix/posix_tree.h"

namespace zorv::platform {

class PosixPlatform final : public Platform {
 public:
  PosixPlatform(int argc, char** argv, std::string driveCRoot = "/");
  ~PosixPlatform() override;
  PosixPlatform(const PosixPlatform&) = delete;
  PosixPlatform& operator=(const PosixPlatform&) = delete;

  Process& process() override { return process_; }
  Console& console() override { return console_; }
  Files& files() override { return files_; }
  Tree& tree() override { return tree_; }

 private:
  // Made first: the standard descriptors and the signal handlers are in
  // place before the console and the keyboard look at them.
  std::vector<std::string> arguments_;
  PosixNames names_;
  PosixConsole console_;
  PosixProcess process_;
  PosixFiles files_;
  PosixTree tree_;
};

}  // namespace zorv::platform
