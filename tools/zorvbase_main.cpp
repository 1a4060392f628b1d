// zorvbase: builds and dumps the scanner's virus base files.
#include <iostream>
#include <string>
#include <vector>

#include "tools/zorvbase_commands.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return zorv::tools::RunZorvbase(args, std::cout, std::cerr);
}
