// Running the parallel sections: rounds over every job, so that a slow spell
// of the shared machine falls on all of them alike, and what the machine was
// like meanwhile.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "compare/page_cache.h"
#include "compare/parallel_plan.h"

namespace zorv::bench {

struct RoundSetting {
  int repeat = 0;
  double onceAbove = 0;
};

struct ParallelConditions {
  std::string loadBefore;  // load averages before the first run and after the last
  std::string loadAfter;
  std::optional<CachedPages> afterDrop;  // the tree's cached pages after the first drop
  std::uint64_t undroppedFiles = 0;      // files a drop could not reach, over every drop
};

// Runs every job of `plan` over `target`: the warm ones after one untimed
// run of the floor and of the scanner; the cold ones each after dropping the
// tree from the page cache; the allocation runs once.
ParallelConditions RunParallelRounds(ParallelPlan& plan, const RoundSetting& setting,
                                     const std::string& target);

}  // namespace zorv::bench
