/*
 * Runs the jobs of a plan and leaves the results in them for the report. The warm, cold and
 * counted sections follow one another, with the load averages read before the first and after the
 * last. In the warm and cold sections the outer loop is the round and the inner one the job, which
 * the report's round-by-round ratios depend on.
 */
#include "compare/parallel_rounds.h"

#include <filesystem>
#include <iostream>

#include "compare/allocation_count.h"
#include "compare/machine_cores.h"
#include "compare/text_file.h"

namespace zorv::bench {
namespace {

void RunWarm(ParallelPlan& plan, const RoundSetting& setting) {
  if (plan.warm.empty()) return;
  // A warm cache for every run: the floor, the scanner and the large base once, untimed.
  RunMeasured(plan.warm.front().command);
  RunMeasured(FirstScanner(plan.warm).command);
  // The empty folder is enough here, as the scans before it have read the tree.
  if (!plan.largeStartups.empty()) RunMeasured(plan.largeStartups[0].command);
  for (int round = 0; round < setting.repeat; ++round) {
    std::cerr << "compare: parallel round " << round + 1 << " of " << setting.repeat << "\n";
    for (std::vector<Job>* jobs :
         {&plan.warm, &plan.curve, &plan.curveStartups, &plan.large, &plan.largeStartups}) {
      for (Job& job : *jobs) {
        if (RunAgain(job, setting.onceAbove)) TakeRun(job, RunMeasured(job.command));
      }
    }
  }
}

void RunCold(ParallelPlan& plan, const RoundSetting& setting, const std::string& target,
             ParallelConditions* conditions) {
  if (plan.cold.empty()) return;
  // A freshly written tree has dirty pages, which no drop removes.
  if (!WriteBack(target)) std::cerr << "compare: cannot write back " << target << "\n";
  for (int round = 0; round < setting.repeat; ++round) {
    std::cerr << "compare: cold round " << round + 1 << " of " << setting.repeat << "\n";
    for (Job& job : plan.cold) {
      if (!RunAgain(job, setting.onceAbove)) continue;
      // Dropped before each job rather than each round, because every run brings the tree back
      // into the cache. A job that is left out costs no drop.
      conditions->undroppedFiles += DropFromPageCache(target);
      if (!conditions->afterDrop) conditions->afterDrop = CountCachedPages(target);
      TakeRun(job, RunMeasured(job.command));
    }
  }
}

// One counted run; the count is nothing when the counter wrote none.
std::optional<std::uint64_t> CountedRun(Job& job) {
  const std::string countPath = AllocationCountPath(job);
  // A count left by an earlier run would otherwise pass for this one's. Removing a file that does
  // not exist is no error.
  std::filesystem::remove(countPath);
  TakeRun(job, RunMeasured(job.command));
  const auto count = ParseAllocationCount(ReadWholeText(countPath));
  // A failure the run itself reported is kept, as it tells more than the missing count.
  if (!count && job.failure.empty()) {
    job.failure = "no allocation count in " + countPath + " (the counter did not load)";
  }
  return count;
}

void RunAllocations(ParallelPlan& plan) {
  if (!plan.allocations.empty()) std::cerr << "compare: counting allocations\n";
  for (AllocationRuns& runs : plan.allocations) {
    runs.treeCount = CountedRun(runs.tree);
    runs.emptyCount = CountedRun(runs.empty);
  }
}

}  // namespace

ParallelConditions RunParallelRounds(ParallelPlan& plan, const RoundSetting& setting,
                                     const std::string& target) {
  ParallelConditions conditions;
  conditions.loadBefore = LoadAverages();
  RunWarm(plan, setting);
  RunCold(plan, setting, target, &conditions);
  RunAllocations(plan);
  conditions.loadAfter = LoadAverages();
  return conditions;
}

}  // namespace zorv::bench
