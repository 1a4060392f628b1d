// The runs of one comparison: every program run that is timed, what its
// runs measured and said, and the bases the scanner loads.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "compare/child_process.h"
#include "compare/decode_alone.h"
#include "compare/generated_base.h"
#include "compare/scanner_outputs.h"

namespace zorv::bench {

// Megabytes are 10^6 bytes throughout, for memory as for bases.
inline constexpr double kBytesPerMb = 1e6;

// One program run that is timed repeatedly.
struct Job {
  std::string label;
  ScannerKind kind = ScannerKind::kZorvcl;
  ChildCommand command;
  std::optional<std::size_t> records;  // a start-up run: the base must show this count
  const BaseFacts* base = nullptr;     // the base a scanner's run loads
  std::string program;                 // "zorvcl" or "baseline" for the scanner's runs
  std::vector<Measurement> runs;
  std::optional<OutputCounts> counts;  // from the first run
  std::optional<std::uint64_t> calls;  // from the counting run
  std::string failure;                 // the first thing that went wrong
};

// The row of the floor that opens files as the scanner must.
inline constexpr const char* kCheckedFloorLabel = "I/O floor, type-checked open";

// The first run of the scanner among `jobs`, which hold one.
const Job& FirstScanner(const std::vector<Job>& jobs);

struct NamedBase {
  std::string label;
  BaseFacts facts;
};

struct Plan {
  std::vector<Job> scans;            // the floors first, then the scanner, then its peers
  std::vector<Job> startups;         // the scanner on an empty folder
  std::vector<DecodeAlone> decodes;  // each start-up base decoded in this process
  std::deque<NamedBase> bases;       // in the order they were made; jobs point into it
};

// "1000000 concentrated" as a file name: "1000000-concentrated".
std::string Slug(const std::string& label);

// A job whose program writes into a file named after `label` in `outputs`.
Job NewJob(const std::string& label, ScannerKind kind, std::vector<std::string> argv,
           const std::string& cwd, const std::string& outputs);

// Whether `job` is run again after its first run, which took no longer
// than `onceAbove` seconds.
bool RunAgain(const Job& job, double onceAbove);

// Keeps one run of `job`, checks its exit and output and, from the first
// run, its counts.
void TakeRun(Job& job, const Measurement& m);

// The label, followed by what went wrong when something did; a job's.
std::string RowLabel(const std::string& label, const std::string& failure);
std::string RowLabel(const Job& job);

// The median of `values`, 0 for none.
double Median(std::vector<double> values);
// One field of every run of `job`, in the order of the rounds.
std::vector<double> ValuesOf(const Job& job, double Measurement::*field);
double MedianOf(const Job& job, double Measurement::*field);
double MedianPeakMb(const Job& job);

}  // namespace zorv::bench
