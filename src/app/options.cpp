/*
 * Turns the command line into switches in two steps: the arguments become a sorted set of bare
 * words, then each word is looked up in a table that gives the field to set and its value.
 */
#include "app/options.h"

#include <set>
#include <string_view>

#include "common/ascii_case.h"

namespace zorv::app {
namespace {

struct OptionWord {
  std::string_view word;
  bool ScanOptions::*field;
  bool value;
};

// Where two words share a field, byte order of the words decides, not the order of these rows:
// "ALL" sets allFiles to true, then "EXT" sets it to false.
constexpr OptionWord kOptionWords[] = {
    {"R", &ScanOptions::report, true},
    {"VL", &ScanOptions::virusList, true},
    {"H2", &ScanOptions::maxHeuristic, true},
    {"E", &ScanOptions::deleteInfected, true},
    {"DS", &ScanOptions::deleteSuspicious, true},
    {"OK", &ScanOptions::okMessages, true},
    {"O", &ScanOptions::okMessages, true},
    {"ALL", &ScanOptions::allFiles, true},
    {"EXT", &ScanOptions::allFiles, false},
};

// The word an argument stands for: upper-cased, one leading "/" or "-"
// dropped.
std::string OptionWordOf(std::string_view argument) {
  std::string word = common::UpperAscii(argument);
  // Just one mark goes: "-r" gives "R", but "--r" gives "-R", which matches no row.
  if (!word.empty() && (word.front() == '/' || word.front() == '-')) word.erase(0, 1);
  return word;
}

}  // namespace

ScanOptions ParseOptions(const std::vector<std::string>& arguments) {
  // std::string orders by unsigned byte value, as the word set requires.
  std::set<std::string> words;
  for (std::size_t i = 1; i < arguments.size(); ++i) words.insert(OptionWordOf(arguments[i]));
  ScanOptions options;
  for (const std::string& word : words) {
    for (const OptionWord& option : kOptionWords) {
      if (word == option.word) options.*option.field = option.value;
    }
  }
  return options;
}

}  // namespace zorv::app
