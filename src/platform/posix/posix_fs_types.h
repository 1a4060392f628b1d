// What the host's file-system types (statfs f_type) mean to the scanner: the
// drive category each one shows, and which ones hold no stored data. (Win32
// names its file systems and drive kinds itself, read in win32_tree, and
// has no pseudo file systems to pass over.)
#pragma once

#include "platform/platform.h"

namespace zorv::platform {

// The drive category of a file-system type; kUnknown for the rest.
DriveCategory DriveCategoryOfFileSystem(unsigned long fsType);

// True for pseudo file systems (proc, sysfs, devpts, cgroup, debugfs, ...),
// whose files are views of the kernel rather than stored data: reading them
// may block or never end, so a search delivers no entries from them.
bool IsPseudoFileSystem(unsigned long fsType);

// The category of the file system that holds `hostPath`; kInvalid when it
// cannot be asked.
DriveCategory DriveCategoryOfPath(const char* hostPath);

// True when `fd` lies on a pseudo file system.
bool OnPseudoFileSystem(int fd);

}  // namespace zorv::platform
