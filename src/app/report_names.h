// The report file's name and the texts that open a new one.
#pragma once

#include <cstddef>
#include <string_view>

namespace zorv::app {

// Relative: the report lies in the current directory.
inline constexpr std::string_view kReportFileName = "report.txt";
inline constexpr std::string_view kReportHeader = "\"Zorv! Console\" ver: 3.00.220 ";
// Report lines carry at most this many bytes before their line end.
inline constexpr std::size_t kMaxReportLine = 255;

}  // namespace zorv::app
