// zorvbase: builds and dumps the scanner's virus base files, and derives
// records from sample files.
#include <iostream>
#include <string>
#include <vector>

#include "platform/host_platform.h"
#include "tools/record_command.h"
#include "tools/zorvbase_commands.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "record") {
    // Classification reads the sample through the platform, as the scanner does.
    const auto platform = zorv::platform::NewHostPlatform(argc, argv);
    return zorv::tools::RunRecordCommand(*platform, args, std::cout, std::cerr);
  }
  return zorv::tools::RunZorvbase(args, std::cout, std::cerr);
}
