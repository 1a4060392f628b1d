// The tables of the parallel sections, as Markdown: the scanner on each set
// of cores against the single-threaded floor and against one core, warm and
// cold, with the large base, and its allocations per file.
#pragma once

#include <string>
#include <vector>

#include "compare/parallel_plan.h"
#include "compare/parallel_rounds.h"

namespace zorv::bench {

struct ParallelReportSetting {
  std::string target;  // the folder scanned
  int repeat = 0;
  std::vector<int> usable;
};

// The report; `*countsAgree` tells whether every scan of the scanner
// counted its floor's files.
std::string ParallelReport(const ParallelPlan& plan, const ParallelConditions& conditions,
                           const ParallelReportSetting& setting, bool* countsAgree);

}  // namespace zorv::bench
