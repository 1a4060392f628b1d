// The services for the entries a program makes in a folder it shares with
// other runs: the folder lock through which they take turns, and the
// removal of an entry as an entry.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"

namespace zorv::platform {

// Opens the folder `hostPath` (read-only, as a directory, closed on exec)
// and takes flock(LOCK_EX) on it: the lock lives in the open folder, not in
// an entry, and the system drops it with the descriptor, also when the
// process dies. A lock held elsewhere is tried again every few milliseconds
// until `timeoutMs` has passed, then EWOULDBLOCK.
std::unique_ptr<FolderLock> LockHostFolder(const std::string& hostPath, int timeoutMs,
                                           Status* status);

// unlink(2): never follows the entry, removes a file whatever its mode,
// refuses a directory (EISDIR).
Status RemoveHostEntry(const std::string& hostPath);

}  // namespace zorv::platform
