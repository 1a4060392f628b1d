// The control file test that follows the loading of every base file:
// integrity of the main base file, the update texts, and the age warning.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/base_load_result.h"
#include "platform/platform.h"

namespace zorv::base {

// Where the age warning sends the user.
inline constexpr std::string_view kBaseUpdateAddress = "zorv.invalid";

// Reads "zorv.klb", compares its digest text with that of "zorv.avb", takes
// the update texts into `*updateText` and `*updateTag` and warns (bell,
// text, 2-second pause) when the base is kMaxBaseAgeDays or more days old.
// A control file that cannot be opened or a digest that differs is returned
// as a corrupted base; a short control file or an I/O failure as an I/O
// error. Nothing is printed or taken after a failure.
std::optional<BaseLoadFailure> CheckBaseControl(platform::Platform& platform,
                                                std::string* updateText, std::string* updateTag);

// The digest text of the whole file `name` into `*text`, read in blocks of
// 1 MB (until a block comes back short) with read-only access and no
// sharing. A failure to open, read
// or close is returned as an I/O error.
std::optional<BaseLoadFailure> DigestFileText(platform::Platform& platform, std::string_view name,
                                              std::string* text);

}  // namespace zorv::base
