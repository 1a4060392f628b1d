// An I/O failure the run does not handle itself ends it at once, without
// the statistics, with the system's error number as the exit code.
#include <cstdlib>
#include <string>

#include "app/run_services.h"

namespace zorv::app {

void RuntimeError(RunContext& run, int code, std::string_view operation, std::string_view name) {
  std::string line = "Runtime error " + std::to_string(code) + " at ";
  line += operation;
  if (!name.empty()) {
    line += ' ';
    line += name;
  }
  run.platform.WriteErrorLine(line);
  run.platform.Exit(code);
  std::abort();  // Exit never returns; the compiler cannot see that through a virtual call
}

}  // namespace zorv::app
