// The report file's name and the texts that open a new one.
#pragma once

#include <string_view>

#include "app/version.h"

namespace zorv::app {

// Relative: the report lies in the current directory.
inline constexpr std::string_view kReportFileName = "report.txt";
inline constexpr std::string_view kReportHeader = "\"Zorv! Console\" ver: " ZORV_VERSION " ";

}  // namespace zorv::app
