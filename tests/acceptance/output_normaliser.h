// Turns what a run printed and reported into text that is the same on every
// run and every day, so that it can be compared with expected output:
//
//   date and time stamps of the report  ->  <DD/MM/YYYY hh:mm:ss>
//   the value of the "Time" line        ->  <hh:mm:ss>
//   the scanned folder (host spelling)  ->  <SAMPLES>
//   the program's own path              ->  <ZORVCL>
//
// The last two also where the console elides a long name's folder to "/.../",
// so that the text does not depend on where the temporary folders or the build lie.
//
// Control characters are written as <BEL>, <CR>, <LF> or <0xNN>, so that
// every byte of the output stays visible in a plain text file.
#pragma once

#include <string>

namespace zorv::acceptance {

struct RunPaths {
  std::string scannedFolder;  // the folder as given, spelled as the host has it
  std::string program;        // the zorvcl the run started
  // The folder part of a long name elided on the console, and its
  // placeholder with the separator that follows it.
  std::string elidedFolder = "/.../";
  std::string elidedAs = "<SAMPLES>/";
};

// The console output from the base loading line on, line by line as a
// terminal leaves it: where names were written over one another on the
// progress line, only the text after the last carriage return stays.
std::string NormaliseConsole(const std::string& out, const RunPaths& paths);

// The report, one line per CR LF ended line; a last line without its CR LF
// is marked "<no line end>".
std::string NormaliseReport(const std::string& report, const RunPaths& paths);

}  // namespace zorv::acceptance
