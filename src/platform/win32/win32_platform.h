// The Win32 backend of the platform seam: the process, the console with
// its keyboard, the files and the tree of the host.
//
// NewHostPlatform (host_platform.h) makes it for the programs. The
// constructor installs the console control handler (Ctrl-C, Ctrl-Break and
// closing the console end the process with 130 after restoring the console
// and removing the interrupt file) and takes the arguments from the command
// line. The console (standard output) and the keyboard (standard input)
// each ask their own handle whether it is a console. Files and the tree are
// the system's, named as the scanner names them (win32_files.h,
// win32_tree.h).
#pragma once

#include "platform/platform.h"
#include "platform/win32/win32_console.h"
#include "platform/win32/win32_files.h"
#include "platform/win32/win32_process.h"
#include "platform/win32/win32_tree.h"

namespace zorv::platform {

class Win32Platform final : public Platform {
 public:
  Win32Platform();
  ~Win32Platform() override;
  Win32Platform(const Win32Platform&) = delete;
  Win32Platform& operator=(const Win32Platform&) = delete;

  Process& process() override { return process_; }
  Console& console() override { return console_; }
  Files& files() override { return files_; }
  Tree& tree() override { return tree_; }

 private:
  // Made first: the console control handler is in place before the
  // console is changed.
  Win32Process process_;
  Win32Console console_;
  Win32Files files_;
  Win32Tree tree_;
};

}  // namespace zorv::platform
