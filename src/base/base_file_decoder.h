// Decoding of one base file into a plain file, with the progress dots of the
// loading line.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "base/base_load_result.h"
#include "base/base_load_services.h"
#include "platform/platform.h"

namespace zorv::base {

// Decodes base file `sourceName` into `targetName`. An old entry of that
// name is removed first, as an entry (a link goes, what it points to stays),
// and the target is created afresh, exclusively and without following
// links, so nothing of that name can redirect the write. Compressed bytes are
// read in blocks of 4096, each read of the source writing "." to the
// console; decoded bytes are written in blocks of 1 MB. Returns nothing once
// the target holds the decoded bytes; `*decoded` is then the target, still
// open for reading and writing, so that the caller reads it back through the
// handle that wrote it (never by its name, which another program could have
// replaced) and closes it. Any open, create, read, write or close failure is
// returned as an I/O error, a stream that ends far before its stated length
// as a corrupted base; on either the target has been removed.
std::optional<BaseLoadFailure> DecodeBaseFile(platform::Platform& platform,
                                              BaseLoadServices& services,
                                              std::string_view sourceName,
                                              std::string_view targetName,
                                              std::unique_ptr<platform::File>* decoded);

}  // namespace zorv::base
