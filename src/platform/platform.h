// The seam between the scanner and the operating system, in one interface
// per concern: the process (process.h), the console with its keyboard
// (console.h), files by name (files.h) and the tree a walk goes through
// (tree.h). Nothing above this layer includes a system header. The
// interfaces follow the shape of the Win32 console services so that a
// Win32 backend maps one to one; the POSIX backend emulates them (drive C:
// is the host's root, names resolve without regard to ASCII case, read-only
// is an attribute that also binds root).
//
// Conventions shared by every method:
// - A `Status` carries the system's error number; 0 is success.
// - Names are raw bytes. Limits of 255 count bytes.
// - Nothing here throws, except that a test backend may implement
//   Process::Exit by throwing so that a whole run can be driven in-process.
#pragma once

#include "platform/console.h"
#include "platform/file.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/status.h"
#include "platform/tree.h"
#include "platform/walked_entry.h"

namespace zorv::platform {

// A backend: one of each concern, living as long as the backend.
class Platform {
 public:
  virtual ~Platform() = default;
  virtual Process& process() = 0;
  virtual Console& console() = 0;
  virtual Files& files() = 0;
  virtual Tree& tree() = 0;
};

}  // namespace zorv::platform
