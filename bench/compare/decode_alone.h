// The decoding alone: a base file's stream decoded in memory by this
// process, with no temporary file written and read back, no digest and no
// index. A start-up of the scanner with that base cannot take less, so this
// bounds what any faster loading around the decoder can give.
#pragma once

#include <string>
#include <vector>

#include "compare/generated_base.h"

namespace zorv::bench {

struct DecodeAlone {
  std::string label;  // the base's label
  const BaseFacts* base = nullptr;
  std::string file;             // its zorv.avb
  std::vector<double> seconds;  // one per decoding
  std::string failure;          // the first thing that went wrong
};

// Reads the file (untimed), decodes it once and keeps the seconds the
// decoding took. What it decodes to is freed before it returns, so that the
// programs this process starts afterwards do not inherit it.
void DecodeOnce(DecodeAlone& decode);

}  // namespace zorv::bench
