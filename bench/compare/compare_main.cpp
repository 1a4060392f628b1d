// compare: the scanner side by side with an I/O floor and with its peers,
// in one run, on one tree, with output to files. See the README ("Comparing
// speed") for what it measures and its options.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "compare/child_process.h"
#include "compare/comparison_jobs.h"
#include "compare/comparison_report.h"
#include "compare/corpus_tree.h"
#include "compare/generated_base.h"
#include "compare/io_floor.h"
#include "compare/machine_cores.h"
#include "compare/parallel_floor.h"
#include "compare/parallel_plan.h"
#include "compare/parallel_report.h"
#include "compare/parallel_rounds.h"
#include "compare/scanner_outputs.h"
#include "compare/text_file.h"

namespace zorv::bench {
namespace {

namespace fs = std::filesystem;

// Goes to standard output with exit code 0 for --help, and to standard error with exit code 2
// after a bad command line. The --workers default quoted in it repeats the initial value of
// Options::workers, so the two have to change together.
constexpr std::string_view kUsage =
    "usage: compare [--files N | --corpus DIR] [--scratch DIR] [--records N,N...]\n"
    "               [--startup N,N...] [--repeat N] [--once-above SECONDS]\n"
    "               [--zorvcl PATH] [--baseline PATH] [--source FILE]\n"
    "               [--no-peers] [--no-strace] [--output FILE]\n"
    "               [--comparison] [--parallel] [--cold] [--allocations]\n"
    "               [--workers N,N...] [--help]\n"
    "sections (all when none is named):\n"
    "  --comparison   the floor, zorvcl with every base, the peers, start-ups, bases\n"
    "  --parallel     zorvcl with the shipped base on the first N usable cores for\n"
    "                 each N of --workers (default 1,2,4,8) and on all of them, each\n"
    "                 beside the type-checked floor on N threads on the same cores;\n"
    "                 the largest --records base on 1 and 8 cores\n"
    "  --cold         the floor and zorvcl on 1 and on all cores, the tree dropped\n"
    "                 from the page cache before each run\n"
    "  --allocations  zorvcl's heap allocations per file on 1 and 4 cores\n";

// The parts of the report a run makes.
struct Sections {
  // ParseOptions sets all four fields by position, as {true, true, true, true}, so a field added
  // here needs a value there as well, or it stays false when no section is named.
  bool comparison = false;
  bool parallel = false;
  bool cold = false;
  bool allocations = false;

  bool Any() const { return comparison || parallel || cold || allocations; }
};

// The initial values are the defaults of a run without options. ParseOptions overwrites just the
// fields whose options appear, and a list option replaces its whole default list instead of adding
// to it.
struct Options {
  std::size_t files = 100000;
  std::string corpus;
  std::string scratch = "/tmp/zorv-compare";
  std::vector<std::size_t> records{100000, 1000000};
  std::vector<std::size_t> startup{1000, 100000, 1000000};
  int repeat = 5;
  // Seconds of wall time: a job whose first run took longer is not timed again in later rounds, so
  // a very slow program does not multiply the length of the comparison by the repeat count.
  double onceAbove = 60;
  std::string zorvcl = ZORV_COMPARE_ZORVCL;
  std::string baseline;
  std::string source = ZORV_COMPARE_SOURCE;
  bool peers = true;
  bool strace = true;
  std::string output;
  Sections sections;
  std::vector<std::size_t> workers{1, 2, 4, 8};
  bool help = false;
};

// Reads a comma-separated list of decimal numbers: "100,2000" gives {100, 2000}. An item with
// other characters after its digits, or an empty item as in "1,,2", gives false and leaves the
// items before it in `sizes`. An empty text has no items at all, so it gives an empty list and
// true; callers must cope with that.
bool ParseSizes(const std::string& text, std::vector<std::size_t>* sizes) {
  sizes->clear();
  std::istringstream in(text);
  for (std::string item; std::getline(in, item, ',');) {
    char* end = nullptr;
    const unsigned long long value = std::strtoull(item.c_str(), &end, 10);
    if (item.empty() || *end != '\0') return false;
    sizes->push_back(value);
  }
  return true;
}

// Flags are handled first and continue the loop; what is left must be an option with a value,
// which takes the next argument too. On false, `error` holds the message and `o` may already be
// partly changed.
bool ParseOptions(const std::vector<std::string>& args, Options* o, std::string* error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--no-peers") {
      o->peers = false;
      continue;
    }
    if (a == "--no-strace") {
      o->strace = false;
      continue;
    }
    // Pairs an option with the member of Sections it switches on, so that one lookup serves all
    // four. Naming several sections adds them up.
    static constexpr std::array<std::pair<std::string_view, bool Sections::*>, 4> kSections{{
        {"--comparison", &Sections::comparison},
        {"--parallel", &Sections::parallel},
        {"--cold", &Sections::cold},
        {"--allocations", &Sections::allocations},
    }};
    if (const auto* section = std::find_if(kSections.begin(), kSections.end(),
                                           [&](const auto& s) { return s.first == a; });
        section != kSections.end()) {
      o->sections.*section->second = true;
      continue;
    }
    if (a == "--help") {
      o->help = true;
      continue;
    }
    static constexpr std::array kValued{"--files",    "--corpus", "--scratch",    "--records",
                                        "--startup",  "--repeat", "--once-above", "--zorvcl",
                                        "--baseline", "--source", "--output",     "--workers"};
    // Checked before the value is fetched, so that an unknown word is reported as such and not as
    // an option lacking its value.
    if (std::find(kValued.begin(), kValued.end(), a) == kValued.end()) {
      *error = a + ": not an option";
      return false;
    }
    if (i + 1 == args.size()) {
      *error = a + " needs a value";
      return false;
    }
    // Steps over the value, so the loop does not take it for an option. The check above guarantees
    // that there is one.
    const std::string& v = args[++i];
    bool ok = true;
    if (a == "--files") {
      o->files = std::strtoull(v.c_str(), nullptr, 10);
      ok = o->files > 0;
    } else if (a == "--corpus") {
      // Made absolute because the measured programs start in other directories, such as a base's
      // folder or "/", where a relative path would name something else. The same holds for
      // --scratch, --zorvcl and --baseline, whereas --source and --output are opened by this
      // process itself.
      o->corpus = fs::absolute(v).string();
    } else if (a == "--scratch") {
      o->scratch = fs::absolute(v).string();
    } else if (a == "--records") {
      ok = ParseSizes(v, &o->records);
    } else if (a == "--startup") {
      ok = ParseSizes(v, &o->startup);
    } else if (a == "--repeat") {
      o->repeat = std::atoi(v.c_str());
      ok = o->repeat > 0;
    } else if (a == "--once-above") {
      o->onceAbove = std::atof(v.c_str());
    } else if (a == "--zorvcl") {
      o->zorvcl = fs::absolute(v).string();
    } else if (a == "--baseline") {
      o->baseline = fs::absolute(v).string();
    } else if (a == "--source") {
      o->source = v;
    } else if (a == "--workers") {
      // A worker count of 0 is refused, because each count stands for that many cores and floor
      // threads.
      ok = ParseSizes(v, &o->workers) &&
           std::find(o->workers.begin(), o->workers.end(), 0) == o->workers.end();
    } else {
      // The value belongs to --output here: the other names in kValued have their own branches
      // above, so an option added to that list needs one too.
      o->output = v;
    }
    if (!ok) {
      *error = a + ": bad value " + v;
      return false;
    }
  }
  // Decided after the whole command line is read, since a section may be named anywhere in it.
  if (!o->sections.Any()) o->sections = {true, true, true, true};
  return true;
}

// The folder of a base, the current directory of the runs that load it.
std::string BaseFolder(const Options& o, const std::string& label) {
  return o.scratch + "/bases/" + Slug(label);
}

// The bases scanned (the shipped one, then both shapes of every size) and
// those whose start-up alone is measured besides them.
void ChooseBases(const Options& o, std::vector<BaseRecipe>* scanned, std::vector<BaseRecipe>* all) {
  // With the default sizes, `scanned` gets five bases: the shipped one, then 100000 and 1000000
  // records in both shapes. Of the start-up sizes 1000, 100000 and 1000000, the last two are
  // already there as concentrated bases, so `all` gains one and holds six.
  scanned->push_back({AnchorShape::kShippedOnly, 0});
  for (const std::size_t n : o.records) {
    scanned->push_back({AnchorShape::kConcentrated, n});
    scanned->push_back({AnchorShape::kUniform, n});
  }
  *all = *scanned;
  for (const std::size_t n : o.startup) {
    const BaseRecipe recipe{AnchorShape::kConcentrated, n};
    if (std::find(all->begin(), all->end(), recipe) == all->end()) all->push_back(recipe);
  }
}

// Makes (or finds) the bases of `recipes`, in their order, into `bases`.
bool MakeBases(const Options& o, const std::vector<BaseRecipe>& recipes,
               std::deque<NamedBase>* bases) {
  // An empty text stands for a file that could not be read, so an empty source file is refused
  // with the same message.
  const std::string shippedSource = ReadWholeText(o.source);
  if (shippedSource.empty()) {
    std::cerr << "compare: cannot read the shipped base source " << o.source << "\n";
    return false;
  }
  for (const BaseRecipe& recipe : recipes) {
    const std::string label = BaseLabel(recipe);
    std::cerr << "compare: base " << label << "\n";
    std::string error;
    BaseFacts facts;
    if (!WriteGeneratedBase(shippedSource, recipe, BaseFolder(o, label), &facts, &error)) {
      std::cerr << "compare: base " << label << ": " << error << "\n";
      return false;
    }
    // Callers keep pointers to these elements, and a deque does not move its elements when it
    // grows at the end.
    bases->push_back({label, facts});
  }
  return true;
}

// This program, which runs a floor when started with a floor's option.
std::string ThisProgram() { return fs::read_symlink("/proc/self/exe").string(); }

// Makes (or finds) every base and sets up every job.
bool MakePlan(const Options& o, const std::string& target, Plan* plan) {
  // `scanned` is a subset of `all`, so making the bases of `all` covers the scans, the start-ups
  // and the decodes.
  std::vector<BaseRecipe> scanned;
  std::vector<BaseRecipe> all;
  ChooseBases(o, &scanned, &all);
  if (!MakeBases(o, all, &plan->bases)) return false;
  // The label must belong to a base made above, as the result of the search is used without a
  // check. The pointer returned leads into plan->bases, so the plan must stay in place while its
  // jobs are in use.
  auto baseFacts = [plan](const std::string& label) {
    return &std::find_if(plan->bases.begin(), plan->bases.end(), [&](const NamedBase& b) {
              return b.label == label;
            })->facts;
  };
  const std::string outputs = o.scratch + "/output";
  auto newJob = [&](const std::string& label, ScannerKind kind, std::vector<std::string> argv,
                    const std::string& cwd) {
    return NewJob(label, kind, std::move(argv), cwd, outputs);
  };

  // The floors have to come first: RunRounds warms the page cache with scans.front(). Each one is
  // this program started again with a floor option and the tree, which main recognises before it
  // parses ordinary options.
  for (const auto& [label, open] : {std::pair{"I/O floor", FloorOpen::kPlain},
                                    std::pair{kCheckedFloorLabel, FloorOpen::kTypeChecked}}) {
    plan->scans.push_back(newJob(label, ScannerKind::kFloor,
                                 {ThisProgram(), std::string(FloorOption(open)), target}, "/"));
  }
  std::vector<std::pair<std::string, std::string>> programs{{"zorvcl", o.zorvcl}};
  if (!o.baseline.empty()) programs.emplace_back("baseline", o.baseline);
  // Scanning a folder without files leaves little but the program's start and the loading of its
  // base to be timed.
  const std::string empty = o.scratch + "/empty";
  for (const auto& [name, path] : programs) {
    for (const BaseRecipe& recipe : scanned) {
      const std::string label = BaseLabel(recipe);
      // The output file is named after the label, so labels must differ between jobs even once
      // Slug has replaced their punctuation. The program's name and the word "start-up" keep them
      // apart here.
      Job scan =
          newJob(name + ", " + label, ScannerKind::kZorvcl, {path, target}, BaseFolder(o, label));
      scan.program = name;
      scan.base = baseFacts(label);
      plan->scans.push_back(scan);
    }
    for (const BaseRecipe& recipe : all) {
      const std::string label = BaseLabel(recipe);
      Job start = newJob(name + " start-up, " + label, ScannerKind::kZorvcl, {path, empty},
                         BaseFolder(o, label));
      start.program = name;
      start.base = baseFacts(label);
      // Setting the record count makes TakeRun look for it in the output and mark the job as
      // failed when it is not shown. The scans above leave it unset.
      start.records = start.base->records;
      plan->startups.push_back(start);
    }
  }
  for (const BaseRecipe& recipe : all) {
    const std::string label = BaseLabel(recipe);
    plan->decodes.push_back({label, baseFacts(label), BaseFolder(o, label) + "/zorv.avb", {}, {}});
  }
  if (!o.peers) return true;
  // A peer that is not on PATH is left out of the plan without failing the run.
  if (const std::string clamscan = FindOnPath("clamscan"); !clamscan.empty()) {
    const std::string signatures = WriteClamscanSignatures(o.scratch);
    plan->scans.push_back(newJob("clamscan, 7 signatures", ScannerKind::kClamscan,
                                 ClamscanArguments(clamscan, signatures, target), o.scratch));
  }
  if (const std::string yara = FindOnPath("yara"); !yara.empty()) {
    const std::string rules = WriteYaraRules(o.scratch);
    plan->scans.push_back(newJob("yara, 5 rules, 1 thread", ScannerKind::kYara,
                                 YaraArguments(yara, rules, target), o.scratch));
  }
  return true;
}

// Rounds over every job, so that a slow spell of the machine falls on all
// of them alike, then one counting run of every scan.
void RunRounds(const Options& o, Plan& plan) {
  // A warm cache for every run: the floor and the scanner once, untimed.
  RunMeasured(plan.scans.front().command);
  // This loads the shipped base, the first recipe in `scanned`. The results of both warming runs
  // are dropped, so the first timed round does not pay for reading the tree from disk.
  RunMeasured(FirstScanner(plan.scans).command);
  for (int round = 0; round < o.repeat; ++round) {
    std::cerr << "compare: round " << round + 1 << " of " << o.repeat << "\n";
    for (std::vector<Job>* jobs : {&plan.scans, &plan.startups}) {
      for (Job& job : *jobs) {
        // With the default limit of 60 seconds, a job that took 75 seconds in the first round is
        // skipped in the later ones, while one that took 12 seconds runs in all five.
        if (!RunAgain(job, o.onceAbove)) continue;
        TakeRun(job, RunMeasured(job.command));
      }
    }
    for (DecodeAlone& decode : plan.decodes) DecodeOnce(decode);
  }
  // Counting comes after all the timing and in runs of its own, because tracing slows a program
  // down. Without strace, or with --no-strace, `calls` stays empty in every job.
  const std::string strace = o.strace ? FindOnPath("strace") : std::string();
  if (strace.empty()) return;
  std::cerr << "compare: counting system calls\n";
  for (Job& job : plan.scans) job.calls = CountSystemCalls(strace, job.command);
}

// The comparison's tables; false when a program failed or a scan of zorvcl
// counted other files than the floor.
bool CompareSideBySide(const Options& o, const std::string& target, std::string* report) {
  Plan plan;
  if (!MakePlan(o, target, &plan)) return false;
  RunRounds(o, plan);
  bool countsAgree = false;
  *report += ComparisonReport(
      plan, {target, o.scratch + "/output", o.repeat, o.onceAbove, !o.baseline.empty()},
      &countsAgree);
  bool failed = !countsAgree;
  for (const auto* jobs : {&plan.scans, &plan.startups}) {
    // A job without counts fails the comparison as well: its output could not be read as that of
    // its kind, so nothing shows that it did the work it was timed for.
    for (const Job& job : *jobs) failed = failed || !job.failure.empty() || !job.counts;
  }
  for (const DecodeAlone& decode : plan.decodes) failed = failed || !decode.failure.empty();
  return !failed;
}

// The parallel sections' tables, with the same meaning of the result.
bool CompareParallel(const Options& o, const std::string& target, std::string* report) {
  // The shipped base and the largest concentrated one.
  std::vector<BaseRecipe> recipes{{AnchorShape::kShippedOnly, 0}};
  const auto largest = std::max_element(o.records.begin(), o.records.end());
  // The large base serves the warm parallel section, so --cold or --allocations alone does not
  // spend time on making it. The list of sizes can be empty, and then there is no largest.
  if (o.sections.parallel && largest != o.records.end()) {
    recipes.push_back({AnchorShape::kConcentrated, *largest});
  }
  // `setting.large` will point into this deque, so it has to outlive the plan and the report made
  // from it.
  std::deque<NamedBase> bases;
  if (!MakeBases(o, recipes, &bases)) return false;
  ParallelSetting setting;
  setting.warm = o.sections.parallel;
  setting.cold = o.sections.cold;
  setting.allocationCounter = ZORV_COMPARE_ALLOCATION_COUNTER;
  // The counter's path is empty in a build that cannot replace the allocator. The section is then
  // switched off here, and a line in the report says why.
  setting.allocations = o.sections.allocations && !setting.allocationCounter.empty();
  setting.target = target;
  setting.floorProgram = ThisProgram();
  setting.zorvcl = o.zorvcl;
  setting.emptyFolder = o.scratch + "/empty";
  setting.outputs = o.scratch + "/output";
  setting.shippedFolder = BaseFolder(o, bases.front().label);
  // More than one base means that the large one was made, and it is the last, as MakeBases keeps
  // the order of the recipes.
  if (bases.size() > 1) {
    setting.large = &bases.back();
    setting.largeFolder = BaseFolder(o, bases.back().label);
  }
  setting.usable = UsableCores();
  setting.workers = o.workers;
  if (setting.usable.empty()) {
    std::cerr << "compare: cannot read this process's CPU affinity\n";
    return false;
  }
  ParallelPlan plan = MakeParallelPlan(setting);
  const ParallelConditions conditions = RunParallelRounds(plan, {o.repeat, o.onceAbove}, target);
  bool countsAgree = false;
  *report += ParallelReport(plan, conditions, {target, o.repeat, setting.usable}, &countsAgree);
  if (o.sections.allocations && !setting.allocations) {
    *report +=
        "Heap allocations: not counted, this build is sanitized and a sanitizer's "
        "allocator cannot be replaced.\n";
  }
  bool failed = !countsAgree;
  for (const Job* job : JobsOf(plan)) failed = failed || !job->failure.empty() || !job->counts;
  return !failed;
}

// Returns the exit code: 0 when the chosen sections passed, 1 when the tree could not be made or a
// section failed. The report is printed even after a failure, with whatever tables were finished.
int RunComparison(const Options& o) {
  fs::create_directories(o.scratch + "/output");
  fs::create_directories(o.scratch + "/empty");
  std::string target = o.corpus;
  if (target.empty()) {
    // The file count is part of the name, so trees of different sizes can stay side by side in one
    // scratch folder.
    target = o.scratch + "/tree-" + std::to_string(o.files);
    std::cerr << "compare: tree of " << o.files << " files in " << target << "\n";
    std::string error;
    if (!EnsureCorpusTree(target, o.files, &error)) {
      std::cerr << "compare: " << error << "\n";
      return 1;
    }
  }
  std::string report;
  bool passed = true;
  if (o.sections.comparison) passed = CompareSideBySide(o, target, &report);
  const Sections& s = o.sections;
  // CompareParallel stands before `passed` so that it runs even when the side-by-side comparison
  // failed; the other way round, && would skip it.
  if (s.parallel || s.cold || s.allocations) passed = CompareParallel(o, target, &report) && passed;
  std::cout << report;
  if (!o.output.empty()) std::ofstream(o.output) << report;
  return passed ? 0 : 1;
}

}  // namespace
}  // namespace zorv::bench

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // The floor modes are tried before the options, because ParseOptions would refuse their
  // arguments. In them the program is a measured child: it prints the count line for its parent to
  // read and makes no comparison.
  if (const auto floor = args.size() == 2 ? zorv::bench::FloorOfOption(args[0]) : std::nullopt) {
    std::cout << zorv::bench::FloorCountLine(zorv::bench::RunIoFloor(args[1], *floor));
    return 0;
  }
  if (const auto threads = zorv::bench::ParallelFloorThreads(args)) {
    std::cout << zorv::bench::FloorCountLine(zorv::bench::RunParallelFloor(args.back(), *threads));
    return 0;
  }
  zorv::bench::Options options;
  std::string error;
  if (!zorv::bench::ParseOptions(args, &options, &error)) {
    std::cerr << "compare: " << error << "\n" << zorv::bench::kUsage;
    return 2;
  }
  // Looked at after the whole command line was parsed, so --help beside a bad option still ends
  // with the error and exit code 2.
  if (options.help) {
    std::cout << zorv::bench::kUsage;
    return 0;
  }
  return zorv::bench::RunComparison(options);
}
