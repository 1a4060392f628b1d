// Whether the console cursor stands at the start of a line, so that an
// error report can begin on a fresh one.
#pragma once

#include <string_view>

namespace zorv::platform {

class ConsoleLine {
 public:
  // Text written at the cursor: it ends at the start of a line only after a
  // carriage return. The bell moves nothing.
  void Wrote(std::string_view text) {
    const auto last = text.find_last_not_of('\a');
    if (last != std::string_view::npos) atStart_ = text[last] == '\r';
  }
  void Ended() { atStart_ = true; }
  [[nodiscard]] bool atStart() const { return atStart_; }

 private:
  bool atStart_ = true;
};

}  // namespace zorv::platform
