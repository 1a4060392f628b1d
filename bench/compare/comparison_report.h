// The tables of a comparison, as Markdown: the scans against the floor,
// the start-up with each base, and the size of each base.
#pragma once

#include <string>

#include "compare/comparison_jobs.h"

namespace zorv::bench {

struct ReportSetting {
  std::string target;   // the folder scanned
  std::string outputs;  // where the programs' output went
  int repeat = 0;
  double onceAbove = 0;
  bool baseline = false;  // a second scanner ran, under the program name "baseline"
};

// The report; `*countsAgree` tells whether every scan of the scanner
// counted the floor's files.
std::string ComparisonReport(const Plan& plan, const ReportSetting& setting, bool* countsAgree);

}  // namespace zorv::bench
