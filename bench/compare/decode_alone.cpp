/*
 * Times the decoder on a base file that is already in memory. The output buffer is reserved
 * beforehand, so that growing it is not part of the time, and a read or decoding failure records a
 * message but no time.
 */
#include "compare/decode_alone.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>

#include "base/base_image.h"

namespace zorv::bench {

void DecodeOnce(DecodeAlone& decode) {
  std::ifstream in(decode.file, std::ios::binary | std::ios::ate);
  // tellg gives the size because the file was opened at its end. A failed open gives -1, which
  // becomes an empty buffer and is reported below.
  std::vector<std::uint8_t> file(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(file.data()), static_cast<std::streamsize>(file.size()));
  if (!in || file.empty()) {
    if (decode.failure.empty()) decode.failure = "cannot read " + decode.file;
    return;
  }
  std::vector<std::uint8_t> content;
  content.reserve(decode.base->decodedBytes);
  std::string error;
  const auto start = std::chrono::steady_clock::now();
  const bool decoded = base::DecodeBaseImage(file, &content, &error);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  // Output shorter than the base's facts promise is a failure too, as its time would look too
  // good.
  if (!decoded || content.size() < decode.base->decodedBytes) {
    if (decode.failure.empty())
      decode.failure = decode.file + ": " + (decoded ? "too short" : error);
    return;
  }
  decode.seconds.push_back(took.count());
}

}  // namespace zorv::bench
