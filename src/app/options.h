// The option words of the command line and the switches they set.
#pragma once

#include <string>
#include <vector>

namespace zorv::app {

// The seven switches of the command line. Written once, from ParseOptions,
// and only read afterwards.
struct ScanOptions {
  bool report = false;            // "R"
  bool virusList = false;         // "VL"
  bool allFiles = true;           // "ALL" on, "EXT" off
  bool maxHeuristic = false;      // "H2"
  bool deleteInfected = false;    // "E"
  bool deleteSuspicious = false;  // "DS"
  bool okMessages = false;        // "OK" or "O"
};

// The switches of every argument after the program's own path, starting
// from the defaults. Each argument, the target included, is upper-cased (a
// to z only) and loses one leading "/" or "-"; the words are applied in
// ascending byte order, each once, so "EXT" wins over "ALL" wherever they
// stand. Unknown words are ignored.
ScanOptions ParseOptions(const std::vector<std::string>& arguments);

}  // namespace zorv::app
