/*
 * Turns a setting into the lists of jobs the parallel sections run, without running any of them. A
 * small maker fixes what one kind of run has in common (program, arguments, current directory,
 * cores), and the plan is filled section by section, each only when its flag is set. The lists are
 * tied together by position: the report expects the floor at the front, and a scan and its
 * start-up at the same index.
 */
#include "compare/parallel_plan.h"

#include "compare/allocation_count.h"
#include "compare/io_floor.h"
#include "compare/machine_cores.h"
#include "compare/parallel_floor.h"

namespace zorv::bench {
namespace {

// `first`, then `second` when it is another set: on one core both are one.
std::vector<std::vector<int>> Distinct(const std::vector<int>& first,
                                       const std::vector<int>& second) {
  if (first == second) return {first};
  return {first, second};
}

class JobMaker {
 public:
  explicit JobMaker(const ParallelSetting& s) : s_(s) {}

  Job Floor(const std::string& label, FloorOpen open = FloorOpen::kPlain) const {
    return NewJob(label, ScannerKind::kFloor,
                  {s_.floorProgram, std::string(FloorOption(open)), s_.target}, "/", s_.outputs);
  }

  // The type-checked parallel floor with a thread for each of `cores`, on them.
  Job ParallelFloor(const std::vector<int>& cores) const {
    std::vector<std::string> argv{s_.floorProgram};
    for (std::string& argument : ParallelFloorArguments(cores.size(), s_.target)) {
      argv.push_back(std::move(argument));
    }
    // The thread count and the mask come from the same list, so they cannot drift apart. Cores {0,
    // 2} give a label ending in "2 threads, 2 cores".
    const std::size_t threads = cores.size();
    Job job = NewJob("parallel I/O floor, type-checked, " + std::to_string(threads) +
                         (threads == 1 ? " thread, " : " threads, ") + CoresLabel(threads),
                     ScannerKind::kFloor, std::move(argv), "/", s_.outputs);
    job.command.cores = cores;
    return job;
  }

  // zorvcl on `cores` over `folder` with the base in `baseFolder`.
  Job Scanner(const std::string& label, const std::vector<int>& cores, const std::string& folder,
              const std::string& baseFolder) const {
    // The arguments name only the folder to scan; the base is chosen by the current directory, so
    // one program serves both bases.
    Job job = NewJob(label + ", " + CoresLabel(cores.size()), ScannerKind::kZorvcl,
                     {s_.zorvcl, folder}, baseFolder, s_.outputs);
    job.command.cores = cores;
    job.program = "zorvcl";
    return job;
  }

  Job Counted(const std::string& label, const std::vector<int>& cores,
              const std::string& folder) const {
    Job job = Scanner(label, cores, folder, s_.shippedFolder);
    // The count file is named after the job's output path, so the job has to be built before its
    // environment.
    job.command.environment = {{"LD_PRELOAD", s_.allocationCounter},
                               {kAllocationCountFileVariable, AllocationCountPath(job)}};
    return job;
  }

 private:
  // Held by reference: the setting must outlive the maker.
  const ParallelSetting& s_;
};

}  // namespace

// The job maker passes this path to the counter and the counted run reads it back, so the output
// path must not change in between.
std::string AllocationCountPath(const Job& job) { return job.command.outputPath + ".count"; }

std::string CoresLabel(std::size_t cores) {
  return std::to_string(cores) + (cores == 1 ? " core" : " cores");
}

ParallelPlan MakeParallelPlan(const ParallelSetting& s) {
  const JobMaker make(s);
  const std::vector<int> one = LeadingCores(s.usable, 1);
  ParallelPlan plan;
  if (s.warm) {
    // The plain floor has to stay first: the report takes its file count and floor rate from the
    // front of this list.
    plan.warm.push_back(make.Floor("I/O floor, 1 thread"));
    plan.warm.push_back(
        make.Floor(std::string(kCheckedFloorLabel) + ", 1 thread", FloorOpen::kTypeChecked));
    // Each set adds one scanner run to `warm` and one floor to `curve`, so the n-th of each share
    // their cores. Sets of 1, 2 and 4 cores give two floors and three scanner runs in `warm`, and
    // three floors in `curve`.
    for (const std::vector<int>& cores : LeadingCoreSets(s.usable, s.workers)) {
      plan.warm.push_back(make.Scanner("zorvcl, shipped", cores, s.target, s.shippedFolder));
      plan.curve.push_back(make.ParallelFloor(cores));
      // The curve subtracts the start-up on one core alone.
      if (cores.size() == 1) {
        plan.curveStartups.push_back(
            make.Scanner("zorvcl start-up, shipped", cores, s.emptyFolder, s.shippedFolder));
      }
    }
    if (s.large != nullptr) {
      const std::string& label = s.large->label;
      plan.largeBase = label;
      // One core comes first, because the report takes entry 0 as the one-core rate.
      for (const auto& cores : Distinct(one, LeadingCores(s.usable, kLargeBaseCores))) {
        Job scan = make.Scanner("zorvcl, " + label, cores, s.target, s.largeFolder);
        Job start = make.Scanner("zorvcl start-up, " + label, cores, s.emptyFolder, s.largeFolder);
        // Both jobs point into the setting's large base, which must therefore outlive the plan.
        scan.base = start.base = &s.large->facts;
        start.records = s.large->facts.records;
        plan.large.push_back(scan);
        plan.largeStartups.push_back(start);
      }
    }
  }
  if (s.cold) {
    plan.cold.push_back(make.Floor("I/O floor cold, 1 thread"));
    for (const auto& cores : Distinct(one, s.usable)) {
      plan.cold.push_back(make.Scanner("zorvcl cold, shipped", cores, s.target, s.shippedFolder));
    }
  }
  if (s.allocations) {
    for (const auto& cores : Distinct(one, LeadingCores(s.usable, kAllocationCores))) {
      plan.allocations.push_back(
          {make.Counted("zorvcl allocations, tree", cores, s.target),
           make.Counted("zorvcl allocations, empty folder", cores, s.emptyFolder), std::nullopt,
           std::nullopt});
    }
  }
  return plan;
}

// The pointers lead into the plan's own vectors and hold only while the plan lives and none of its
// lists grows. A list added to the plan has to be added here as well.
std::vector<const Job*> JobsOf(const ParallelPlan& plan) {
  std::vector<const Job*> jobs;
  for (const auto* list : {&plan.warm, &plan.curve, &plan.curveStartups, &plan.large,
                           &plan.largeStartups, &plan.cold}) {
    for (const Job& job : *list) jobs.push_back(&job);
  }
  for (const AllocationRuns& runs : plan.allocations) {
    jobs.push_back(&runs.tree);
    jobs.push_back(&runs.empty);
  }
  return jobs;
}

}  // namespace zorv::bench
