// `zorvbase record`: derives the source line of a record from a real sample
// file, so that the record matches that file.
//
//   zorvbase record FILE --sample start|entry|tail --region1 OFFSET:LENGTH
//                   --region2 OFFSET:LENGTH --verdict infected|suspicion
//                   --name NAME
//
// The file is classified exactly as the scanner classifies it (all files
// scanned), which gives the record's kind and fills the three samples. The
// two regions are taken from the chosen sample; the lead bytes are the first
// 20 bytes of region 1 and the check values follow from the last byte of
// each region. Choices that could never match are refused with a message
// that names the cause: a file the scanner cannot read (with the system's
// reason), a region outside the 10240-byte sample, an empty region, region 1
// ending on a zero byte (because the chosen sample is all zeros for this
// file, because the region reaches past the file's bytes, or because the
// file holds a zero there), a name over 50 bytes.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace zorv::tools {

// Runs "record" (args[0]) over `platform`'s files; prints the record line
// to `out`, messages to `err`; returns the exit code.
int RunRecordCommand(platform::Platform& platform, const std::vector<std::string>& args,
                     std::ostream& out, std::ostream& err);

}  // namespace zorv::tools
