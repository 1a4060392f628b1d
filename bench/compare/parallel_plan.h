// The runs that show how the scanner's speed follows the CPUs it may use.
// The scanner sizes its pool of workers from its affinity mask alone, so
// each run is started on the first N usable cores: with a warm cache, beside
// the parallel floor with N threads on the same cores, with the tree dropped
// from the page cache before each run, with a large base, and with its heap
// allocations counted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "compare/comparison_jobs.h"

namespace zorv::bench {

// The large base is compared on one core and on this many; allocations are
// counted on one core and on this many (fewer when the machine has fewer).
inline constexpr std::size_t kLargeBaseCores = 8;
inline constexpr std::size_t kAllocationCores = 4;

// What the sections run and where.
struct ParallelSetting {
  bool warm =
      false;  // the shipped base and the parallel floor on every set of cores, and the large base
  bool cold = false;         // the page cache emptied of the tree before each run
  bool allocations = false;  // heap allocations counted
  std::string target;        // the folder scanned
  std::string floorProgram;  // this program, which runs the floor with "--floor"
  std::string zorvcl;
  std::string emptyFolder;
  std::string outputs;               // where the programs' output goes
  std::string allocationCounter;     // the library preloaded to count allocations
  std::string shippedFolder;         // each base's folder: the current directory of its runs
  const NamedBase* large = nullptr;  // none: no large-base runs
  std::string largeFolder;
  std::vector<int> usable;           // the cores that may be given
  std::vector<std::size_t> workers;  // the core counts of the warm runs, besides all cores
};

// A run over the tree and a run over an empty folder, both with the
// allocation counter preloaded; their difference is the scan's share.
struct AllocationRuns {
  Job tree;
  Job empty;
  std::optional<std::uint64_t> treeCount;
  std::optional<std::uint64_t> emptyCount;
};

struct ParallelPlan {
  std::string largeBase;                    // the large base's label
  std::vector<Job> warm;                    // the floor, then the shipped base on each set of cores
  std::vector<Job> curve;                   // the parallel floor on each set of cores, as in `warm`
  std::vector<Job> curveStartups;           // the shipped base on the empty folder on one core,
                                            // when one core is among the sets of cores
  std::vector<Job> large;                   // the large base on one core and on kLargeBaseCores
  std::vector<Job> largeStartups;           // the same on the empty folder
  std::vector<Job> cold;                    // the floor, the shipped base on one core and on all
  std::vector<AllocationRuns> allocations;  // one core and kAllocationCores
};

ParallelPlan MakeParallelPlan(const ParallelSetting& setting);

// Every job of `plan`, to check them all.
std::vector<const Job*> JobsOf(const ParallelPlan& plan);

// The file a counted run's allocation counter writes.
std::string AllocationCountPath(const Job& job);

// "1 core", "4 cores".
std::string CoresLabel(std::size_t cores);

}  // namespace zorv::bench
