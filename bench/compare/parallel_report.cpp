/*
 * Turns the finished runs of a plan into Markdown, one function for each section, all writing to
 * one stream; a section without jobs prints nothing. The tables with rates measure against the
 * floor at the front of the warm or the cold list, and divide that floor's file count by each
 * run's median time. They share one flag that starts true and can only be cleared, by a row whose
 * own count differs from the floor's. The rounds must be over before this, as the figures come
 * from what they left in the jobs and the conditions.
 */
#include "compare/parallel_report.h"

#include <sstream>

#include "compare/machine_cores.h"
#include "compare/report_table.h"
#include "compare/round_ratios.h"

namespace zorv::bench {
namespace {

// Output that was not understood and output that does not tell the files both end as nothing here.
std::optional<std::uint64_t> FilesOf(const Job& job) {
  if (!job.counts || !job.counts->files) return std::nullopt;
  return job.counts->files;
}

// The cores of a run, as the mask it was given.
std::string MaskOf(const Job& job) {
  return job.command.cores.empty() ? "any" : CoreListText(job.command.cores);
}

// One table's runs measured against its floor: every rate counts the
// floor's files, and a run of the scanner that counted others is marked.
class RateColumns {
 public:
  // The rate is worked out in the body because it needs `files_` set first. A floor without a
  // count is taken as 0 files.
  RateColumns(const Job& floor, bool* countsAgree)
      : files_(FilesOf(floor).value_or(0)), countsAgree_(countsAgree) {
    floorRate_ = Rate(floor);
  }

  double Rate(const Job& job) const {
    // The job's own count plays no part: with 1,000 floor files, a median of 0.5 s is 2,000
    // files/s whatever the job counted. A ratio of two rates is therefore the inverse ratio of
    // their times.
    return static_cast<double>(files_) / MedianOf(job, &Measurement::wallSeconds);
  }
  double FloorRate() const { return floorRate_; }
  std::uint64_t Files() const { return files_; }

  // The job's own count, checked against the floor's: every floor and every
  // run of the scanner in these tables goes over the tree.
  std::string FilesCell(const Job& job) const {
    const auto files = FilesOf(job);
    // A missing count is unequal to every number, 0 included, so a run without a count clears the
    // flag too and shows "?".
    if (files != files_) *countsAgree_ = false;
    return files ? Grouped(*files) : "?";
  }

 private:
  std::uint64_t files_;
  double floorRate_ = 0;
  bool* countsAgree_;
};

void PrintWarm(const ParallelPlan& plan, std::ostream& out, bool* countsAgree) {
  if (plan.warm.size() < 2) return;
  const RateColumns rates(plan.warm.front(), countsAgree);
  // The baseline of both "× 1 core" columns, so the scanner's one-core run has to come before its
  // other runs in the list.
  const Job& single = FirstScanner(plan.warm);
  const double singleCpu = MedianOf(single, &Measurement::cpuSeconds);
  out << "Warm cache, shipped base; files/s count the floor's files.\n\n";
  Table table({"run", "cores", "files", "files/s", "× floor", "× 1 core", "CPU s", "CPU × 1 core",
               "peak MB", "runs"});
  for (const Job& job : plan.warm) {
    const bool scanner = job.kind == ScannerKind::kZorvcl;
    const double cpu = MedianOf(job, &Measurement::cpuSeconds);
    // A scanner at 3,000 files/s beside a floor at 4,000 shows 0.750 in "× floor". "CPU × 1 core"
    // runs the other way: it divides this run's CPU time by the one-core run's, so 1.20 means a
    // fifth more work for the same tree. Floors leave the scanner's cells blank.
    table.Add({RowLabel(job), scanner ? MaskOf(job) : "", rates.FilesCell(job),
               Fixed(rates.Rate(job), 0), Fixed(rates.Rate(job) / rates.FloorRate(), 3),
               scanner ? Fixed(rates.Rate(job) / rates.Rate(single), 3) : "", Fixed(cpu, 2),
               scanner ? Fixed(cpu / singleCpu, 2) : "", Fixed(MedianPeakMb(job), 1),
               std::to_string(job.runs.size())});
  }
  table.Print(out);
}

// The median, least and greatest of the rounds' ratios, and how many there
// were; empty figures for none.
std::vector<std::string> SpreadCells(const std::optional<RatioSpread>& spread) {
  // Four cells in either case, to fill the last four columns of the curve table.
  if (!spread) return {"", "", "", "0"};
  return {Fixed(spread->median, 3), Fixed(spread->least, 3), Fixed(spread->greatest, 3),
          std::to_string(spread->rounds)};
}

// A row for each set of N cores: the parallel floor with N threads and
// zorvcl, both on those cores, each against the best floor of the round
// with at most N threads.
void PrintCurve(const ParallelPlan& plan, std::ostream& out, bool* countsAgree) {
  if (plan.curve.empty() || plan.warm.empty()) return;
  const RateColumns rates(plan.warm.front(), countsAgree);
  // With the floors left out, entry i here is the run on the same cores as curve[i]. The loop
  // below indexes both lists together, so this one must not be the shorter.
  std::vector<const Job*> scanners;
  for (const Job& job : plan.warm) {
    if (job.kind == ScannerKind::kZorvcl) scanners.push_back(&job);
  }
  // There is a start-up run when one core is among the sets of cores.
  const Job* startup = plan.curveStartups.empty() ? nullptr : &plan.curveStartups.front();
  out << "Thread-count curve, warm cache, shipped base: the type-checked parallel floor with N "
         "threads and zorvcl, each on the first N cores. In every round, each run's files/s over "
         "those of the best floor of that round with at most N threads; the median of the "
         "rounds' ratios, and for zorvcl the least and the greatest.";
  if (startup != nullptr) {
    out << " On one core only, zorvcl's start-up (on an empty folder, "
        << Fixed(MedianOf(*startup, &Measurement::wallSeconds), 3)
        << " s median) is subtracted from its time, round by round; on more cores it overlaps "
           "the scan and is not.";
  }
  out << "\n\n";
  Table table({"run", "cores", "floor files", "floor files/s", "floor × best floor", "zorvcl files",
               "zorvcl files/s", "zorvcl × best floor", "least", "greatest", "rounds"});
  std::vector<std::vector<double>> floorSeconds;
  // `floorsSoFar` keeps pointers to the elements of this vector. Without the reserve, a later
  // push_back could move them and leave those pointers dangling.
  floorSeconds.reserve(plan.curve.size());
  std::vector<const std::vector<double>*> floorsSoFar;
  const std::vector<double> startupSeconds =
      startup != nullptr ? ValuesOf(*startup, &Measurement::wallSeconds) : std::vector<double>{};
  for (std::size_t i = 0; i < plan.curve.size(); ++i) {
    const Job& floor = plan.curve[i];
    const Job& scanner = *scanners[i];
    floorSeconds.push_back(ValuesOf(floor, &Measurement::wallSeconds));
    floorsSoFar.push_back(&floorSeconds.back());
    // The list of floors grows by one in each row, so this is the best floor of at most N threads
    // as long as the sets come in growing order. If one round's floors take 4.0, 2.5 and 3.0 s on
    // 1, 2 and 4 threads, the rows use 4.0, 2.5 and 2.5 s.
    const std::vector<double> best = LeastPerRound(floorsSoFar);
    const bool oneCore = startup != nullptr && scanner.command.cores.size() == 1;
    std::string label = CoresLabel(scanner.command.cores.size());
    // The row stands for up to three jobs, and a failure of any of them is added to its label. The
    // start-up counts only in the row where it is subtracted.
    for (const Job* job : {&floor, &scanner, oneCore ? startup : nullptr}) {
      if (job != nullptr && !job->failure.empty()) label += "; " + RowLabel(*job);
    }
    // The best floor takes in this one, so no ratio is above 1, and the first row, with a single
    // floor, gives 1. In the example above, the floor on 4 threads gets 2.5 / 3.0 = 0.833 for that
    // round.
    const auto floorRatio = SpreadOf(RoundRatios(best, floorSeconds.back(), {}));
    std::vector<std::string> row{label,
                                 MaskOf(scanner),
                                 rates.FilesCell(floor),
                                 Fixed(rates.Rate(floor), 0),
                                 floorRatio ? Fixed(floorRatio->median, 3) : "",
                                 rates.FilesCell(scanner),
                                 Fixed(rates.Rate(scanner), 0)};
    // On one core, a best floor of 2.0 s, a scan of 2.6 s and a start-up of 0.1 s give 2.0 / 2.5 =
    // 0.800. The files/s cell before it still uses the scan's whole time.
    const std::vector<double> ratios =
        RoundRatios(best, ValuesOf(scanner, &Measurement::wallSeconds),
                    oneCore ? startupSeconds : std::vector<double>{});
    for (std::string& cell : SpreadCells(SpreadOf(ratios))) row.push_back(std::move(cell));
    table.Add(row);
  }
  table.Print(out);
}

void PrintLarge(const ParallelPlan& plan, std::ostream& out, bool* countsAgree) {
  if (plan.large.empty() || plan.warm.empty()) return;
  const RateColumns rates(plan.warm.front(), countsAgree);
  out << "Base " << plan.largeBase
      << ": files/s without start-up subtract the start-up on an empty folder with the same "
         "cores.\n\n";
  Table table({"run", "cores", "files", "files/s", "start-up s", "files/s without start-up",
               "× 1 core", "CPU s", "peak MB", "runs"});
  double singleRate = 0;
  for (std::size_t i = 0; i < plan.large.size(); ++i) {
    const Job& job = plan.large[i];
    const double wall = MedianOf(job, &Measurement::wallSeconds);
    // The plan adds each scan together with its start-up, so the same index means the same cores.
    const double startup = MedianOf(plan.largeStartups[i], &Measurement::wallSeconds);
    // For 10,000 files, a wall time of 3 s and a start-up of 1 s, this is 5,000 files/s. When the
    // start-up took as long as the scan or longer, the 0 stands for no figure and the cell stays
    // blank.
    const double rate = wall > startup ? static_cast<double>(rates.Files()) / (wall - startup) : 0;
    // Entry 0 is the one-core run. If it has no rate, the "× 1 core" cells of all rows stay blank.
    if (i == 0) singleRate = rate;
    std::string label = RowLabel(job);
    if (!plan.largeStartups[i].failure.empty()) label += "; " + RowLabel(plan.largeStartups[i]);
    table.Add({label, MaskOf(job), rates.FilesCell(job), Fixed(rates.Rate(job), 0),
               Fixed(startup, 3), rate > 0 ? Fixed(rate, 0) : "",
               rate > 0 && singleRate > 0 ? Fixed(rate / singleRate, 3) : "",
               Fixed(MedianOf(job, &Measurement::cpuSeconds), 2), Fixed(MedianPeakMb(job), 1),
               std::to_string(job.runs.size())});
  }
  table.Print(out);
}

void PrintCold(const ParallelPlan& plan, const ParallelConditions& conditions, std::ostream& out,
               bool* countsAgree) {
  // The plan puts one floor in this list, so a second job means there is a scanner run to serve as
  // baseline.
  if (plan.cold.size() < 2) return;
  const RateColumns rates(plan.cold.front(), countsAgree);
  const Job& single = FirstScanner(plan.cold);
  out << "Cold cache: the data of every file of the tree dropped from the page cache before "
         "each run";
  // No pages would mean a division by zero in the percentage. With 50 of 2,000 pages still cached
  // it reads 2.5%.
  if (conditions.afterDrop && conditions.afterDrop->pages > 0) {
    const CachedPages& pages = *conditions.afterDrop;
    out << " (after the first drop " << Grouped(pages.resident) << " of " << Grouped(pages.pages)
        << " pages cached, "
        << Fixed(100.0 * static_cast<double>(pages.resident) / static_cast<double>(pages.pages), 1)
        << "%)";
  }
  // A sum over all drops, not a number of distinct files: one file that resists six drops counts
  // six times.
  if (conditions.undroppedFiles > 0) {
    out << "; " << Grouped(conditions.undroppedFiles) << " files could not be dropped";
  }
  out << "; folder entries and inodes stay cached.\n\n";
  Table table({"run", "cores", "files", "files/s", "× floor", "× 1 core", "CPU s", "runs"});
  for (const Job& job : plan.cold) {
    const bool scanner = job.kind == ScannerKind::kZorvcl;
    table.Add({RowLabel(job), scanner ? MaskOf(job) : "", rates.FilesCell(job),
               Fixed(rates.Rate(job), 0), Fixed(rates.Rate(job) / rates.FloorRate(), 3),
               scanner ? Fixed(rates.Rate(job) / rates.Rate(single), 3) : "",
               Fixed(MedianOf(job, &Measurement::cpuSeconds), 2), std::to_string(job.runs.size())});
  }
  table.Print(out);
}

void PrintAllocations(const ParallelPlan& plan, std::ostream& out) {
  if (plan.allocations.empty()) return;
  out << "Heap allocations (malloc, calloc, realloc, aligned; operator new included), counted "
         "by a preloaded library; per file: (tree − empty folder) / files.\n\n";
  Table table({"run", "cores", "files", "allocations, tree", "allocations, empty folder",
               "allocations per file"});
  for (const AllocationRuns& runs : plan.allocations) {
    // This section has no floor, so it divides by the run's own count and leaves the agreement
    // flag alone.
    const auto files = FilesOf(runs.tree);
    std::string perFile;
    if (files && *files > 0 && runs.treeCount && runs.emptyCount) {
      // Both counts become doubles before the subtraction, since unsigned numbers would wrap if
      // the empty folder had the greater count. Counts of 5,200 and 1,200 over 2,000 files give
      // 2.000.
      perFile =
          Fixed((static_cast<double>(*runs.treeCount) - static_cast<double>(*runs.emptyCount)) /
                    static_cast<double>(*files),
                3);
    }
    auto count = [](const std::optional<std::uint64_t>& n) { return n ? Grouped(*n) : "?"; };
    std::string label = RowLabel(runs.tree);
    if (!runs.empty.failure.empty()) label += "; " + RowLabel(runs.empty);
    table.Add({label, MaskOf(runs.tree), files ? Grouped(*files) : "?", count(runs.treeCount),
               count(runs.emptyCount), perFile});
  }
  table.Print(out);
}

}  // namespace

// `countsAgree` must not be null: it is written even for an empty plan, which leaves it true and
// gives only the opening paragraph.
std::string ParallelReport(const ParallelPlan& plan, const ParallelConditions& conditions,
                           const ParallelReportSetting& setting, bool* countsAgree) {
  std::ostringstream out;
  // "Up to", because the rounds may leave a job out; the "runs" columns give the real number.
  out << "Parallel runs over " << setting.target << ", median of up to " << setting.repeat
      << " runs: " << CoresLabel(setting.usable.size()) << " usable ("
      << CoreListText(setting.usable)
      << ": this process's affinity mask, cut to the cgroup CPU quota as the scanner reads it)"
      << "; every run's cores are its affinity mask; load averages (1, 5, 15 min) "
      << conditions.loadBefore << " before, " << conditions.loadAfter << " after.\n\n";
  *countsAgree = true;
  PrintWarm(plan, out, countsAgree);
  PrintCurve(plan, out, countsAgree);
  PrintLarge(plan, out, countsAgree);
  PrintCold(plan, conditions, out, countsAgree);
  PrintAllocations(plan, out);
  return out.str();
}

}  // namespace zorv::bench
