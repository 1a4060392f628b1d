// The run's services that loading uses besides the platform. The front end
// supplies them, so the base knows nothing of its report or its context.
#pragma once

#include <string_view>

namespace zorv::base {

class BaseLoadServices {
 public:
  virtual ~BaseLoadServices() = default;
  // Writes `text` as a line of the report when a report is being written,
  // and nothing otherwise. The virus list goes through here.
  virtual void WriteReportLine(std::string_view text) = 0;
  // Clears the file's read-only, hidden and system attributes and deletes
  // it. Loading does not care whether that worked: a file that stays is
  // replaced by the next decoding.
  virtual void DeleteFileForced(std::string_view name) = 0;
};

}  // namespace zorv::base
