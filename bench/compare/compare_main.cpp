// compare: the scanner side by side with an I/O floor and with its peers,
// in one run, on one tree, with output to files. See the README ("Comparing
// speed") for what it measures and its options.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "compare/child_process.h"
#include "compare/corpus_tree.h"
#include "compare/generated_base.h"
#include "compare/io_floor.h"
#include "compare/scanner_outputs.h"
#include "compare/text_file.h"

namespace zorv::bench {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kUsage =
    "usage: compare [--files N | --corpus DIR] [--scratch DIR] [--records N,N...]\n"
    "               [--startup N,N...] [--repeat N] [--once-above SECONDS]\n"
    "               [--zorvcl PATH] [--baseline PATH] [--source FILE]\n"
    "               [--no-peers] [--no-strace] [--output FILE]\n";

struct Options {
  std::size_t files = 100000;
  std::string corpus;
  std::string scratch = "/tmp/zorv-compare";
  std::vector<std::size_t> records{100000, 1000000};
  std::vector<std::size_t> startup{1000, 100000, 1000000};
  int repeat = 5;
  double onceAbove = 60;
  std::string zorvcl = ZORV_COMPARE_ZORVCL;
  std::string baseline;
  std::string source = ZORV_COMPARE_SOURCE;
  bool peers = true;
  bool strace = true;
  std::string output;
};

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
    static constexpr std::array kValued{"--files",    "--corpus", "--scratch",    "--records",
                                        "--startup",  "--repeat", "--once-above", "--zorvcl",
                                        "--baseline", "--source", "--output"};
    if (std::find(kValued.begin(), kValued.end(), a) == kValued.end()) {
      *error = a + ": not an option";
      return false;
    }
    if (i + 1 == args.size()) {
      *error = a + " needs a value";
      return false;
    }
    const std::string& v = args[++i];
    bool ok = true;
    if (a == "--files") {
      o->files = std::strtoull(v.c_str(), nullptr, 10);
      ok = o->files > 0;
    } else if (a == "--corpus") {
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
    } else {
      o->output = v;
    }
    if (!ok) {
      *error = a + ": bad value " + v;
      return false;
    }
  }
  return true;
}

// One program run that is timed repeatedly.
struct Job {
  std::string label;
  ScannerKind kind = ScannerKind::kZorvcl;
  ChildCommand command;
  std::optional<std::size_t> records;  // a start-up run: the base must show this count
  const BaseFacts* base = nullptr;
  std::string program;  // "zorvcl" or "baseline" for the scanner's runs
  std::vector<Measurement> runs;
  std::optional<OutputCounts> counts;
  std::optional<std::uint64_t> calls;
  std::string failure;
};

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double MedianOf(const Job& job, double Measurement::*field) {
  std::vector<double> values;
  for (const Measurement& m : job.runs) values.push_back(m.*field);
  return Median(values);
}

// Megabytes are 10^6 bytes throughout, for memory as for bases.
constexpr double kBytesPerMb = 1e6;

double MedianPeakMb(const Job& job) {
  std::vector<double> values;
  for (const Measurement& m : job.runs)
    values.push_back(static_cast<double>(m.peakKb) * 1024 / kBytesPerMb);
  return Median(values);
}

std::string Slug(const std::string& label) {
  std::string slug;
  for (const char c : label) slug += std::isalnum(static_cast<unsigned char>(c)) ? c : '-';
  return slug;
}

// Checks one run's exit and output; the first run's counts are kept.
void TakeRun(Job& job, const Measurement& m) {
  job.runs.push_back(m);
  const std::string output = ReadWholeText(job.command.outputPath);
  // clamscan exits with 1 when it found something.
  const bool exitOk = m.exitCode == 0 || (job.kind == ScannerKind::kClamscan && m.exitCode == 1);
  if (!exitOk && job.failure.empty()) {
    job.failure =
        "exit code " + std::to_string(m.exitCode) + " (see " + job.command.outputPath + ")";
  }
  if (job.records && output.find("Virus: " + std::to_string(*job.records)) == std::string::npos &&
      job.failure.empty()) {
    job.failure = "the base did not load (see " + job.command.outputPath + ")";
  }
  if (!job.counts) job.counts = ParseOutputCounts(job.kind, output);
}

std::string Fixed(double value, int digits) {
  std::ostringstream text;
  text << std::fixed << std::setprecision(digits) << value;
  return text.str();
}

std::string Grouped(std::uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

class Table {
 public:
  explicit Table(std::vector<std::string> header) : rows_{std::move(header)} {}
  void Add(std::vector<std::string> row) { rows_.push_back(std::move(row)); }
  void Print(std::ostream& out) const {
    for (std::size_t r = 0; r < rows_.size(); ++r) {
      out << "|";
      for (const std::string& cell : rows_[r]) out << " " << cell << " |";
      out << "\n";
      if (r == 0) {
        out << "|";
        for (std::size_t c = 0; c < rows_[0].size(); ++c) out << (c == 0 ? "---|" : "---:|");
        out << "\n";
      }
    }
    out << "\n";
  }

 private:
  std::vector<std::vector<std::string>> rows_;
};

struct Plan {
  std::vector<Job> scans;     // the floor first
  std::vector<Job> startups;  // the scanner on an empty folder
  std::map<std::string, BaseFacts> bases;
};

int RunComparison(const Options& o) {
  std::string error;
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::string outputs = o.scratch + "/output";
  const std::string empty = o.scratch + "/empty";
  fs::create_directories(outputs);
  fs::create_directories(empty);
  std::string target = o.corpus;
  if (target.empty()) {
    target = o.scratch + "/tree-" + std::to_string(o.files);
    std::cerr << "compare: tree of " << o.files << " files in " << target << "\n";
    if (!EnsureCorpusTree(target, o.files, &error)) {
      std::cerr << "compare: " << error << "\n";
      return 1;
    }
  }
  const std::string shippedSource = ReadWholeText(o.source);
  if (shippedSource.empty()) {
    std::cerr << "compare: cannot read the shipped base source " << o.source << "\n";
    return 1;
  }

  Plan plan;
  auto addBase = [&](const BaseSpec& spec) -> const BaseFacts* {
    const std::string label = BaseLabel(spec);
    if (auto found = plan.bases.find(label); found != plan.bases.end()) return &found->second;
    std::cerr << "compare: base " << label << "\n";
    BaseFacts facts;
    if (!WriteGeneratedBase(shippedSource, spec, o.scratch + "/bases/" + Slug(label), &facts,
                            &error)) {
      std::cerr << "compare: base " << label << ": " << error << "\n";
      return nullptr;
    }
    return &plan.bases.emplace(label, facts).first->second;
  };
  std::vector<BaseSpec> scanBases{{AnchorShape::kShippedOnly, 0}};
  for (const std::size_t n : o.records) {
    scanBases.push_back({AnchorShape::kConcentrated, n});
    scanBases.push_back({AnchorShape::kUniform, n});
  }
  std::vector<BaseSpec> startupBases = scanBases;
  for (const std::size_t n : o.startup) {
    const BaseSpec spec{AnchorShape::kConcentrated, n};
    if (std::find(startupBases.begin(), startupBases.end(), spec) == startupBases.end()) {
      startupBases.push_back(spec);
    }
  }
  for (const BaseSpec& spec : startupBases) {
    if (!addBase(spec)) return 1;
  }

  auto newJob = [&](const std::string& label, ScannerKind kind, std::vector<std::string> argv,
                    const std::string& cwd) {
    Job job;
    job.label = label;
    job.kind = kind;
    job.command = {std::move(argv), cwd, outputs + "/" + Slug(label) + ".txt"};
    return job;
  };
  plan.scans.push_back(newJob("I/O floor", ScannerKind::kFloor, {self, "--floor", target}, "/"));
  std::vector<std::pair<std::string, std::string>> programs{{"zorvcl", o.zorvcl}};
  if (!o.baseline.empty()) programs.emplace_back("baseline", o.baseline);
  for (const auto& [name, path] : programs) {
    for (const BaseSpec& spec : scanBases) {
      const std::string label = BaseLabel(spec);
      const std::string folder = o.scratch + "/bases/" + Slug(label);
      Job scan = newJob(name + ", " + label, ScannerKind::kZorvcl, {path, target}, folder);
      scan.program = name;
      scan.base = &plan.bases.at(label);
      plan.scans.push_back(scan);
    }
    for (const BaseSpec& spec : startupBases) {
      const std::string label = BaseLabel(spec);
      const std::string folder = o.scratch + "/bases/" + Slug(label);
      Job start = newJob(name + " start-up, " + label, ScannerKind::kZorvcl, {path, empty}, folder);
      start.program = name;
      start.base = &plan.bases.at(label);
      start.records = start.base->records;
      plan.startups.push_back(start);
    }
  }
  if (o.peers) {
    if (const std::string clamscan = FindOnPath("clamscan"); !clamscan.empty()) {
      const std::string signatures = WriteClamscanSignatures(o.scratch);
      plan.scans.push_back(newJob("clamscan, 7 signatures", ScannerKind::kClamscan,
                                  ClamscanArguments(clamscan, signatures, target), o.scratch));
    }
    if (const std::string yara = FindOnPath("yara"); !yara.empty()) {
      const std::string rules = WriteYaraRules(o.scratch);
      plan.scans.push_back(newJob("yara, 5 rules, 1 thread", ScannerKind::kYara,
                                  YaraArguments(yara, rules, target), o.scratch));
    }
  }

  // A warm cache for every run: the floor and the scanner once, untimed.
  RunMeasured(plan.scans[0].command);
  RunMeasured(plan.scans[1].command);

  // Rounds over every job, so that a slow spell of the machine falls on all of them.
  for (int round = 0; round < o.repeat; ++round) {
    std::cerr << "compare: round " << round + 1 << " of " << o.repeat << "\n";
    for (std::vector<Job>* jobs : {&plan.scans, &plan.startups}) {
      for (Job& job : *jobs) {
        if (round > 0 && job.runs[0].wallSeconds > o.onceAbove) continue;
        TakeRun(job, RunMeasured(job.command));
      }
    }
  }
  const std::string strace = o.strace ? FindOnPath("strace") : std::string();
  if (!strace.empty()) {
    std::cerr << "compare: counting system calls\n";
    for (Job& job : plan.scans) job.calls = CountSystemCalls(strace, job.command);
  }

  // The tables.
  std::ostringstream report;
  const Job& floor = plan.scans[0];
  const std::uint64_t floorFiles = floor.counts && floor.counts->files ? *floor.counts->files : 0;
  const double floorRate = floorFiles / MedianOf(floor, &Measurement::wallSeconds);
  const double floorCpu = MedianOf(floor, &Measurement::cpuSeconds);
  const double floorCalls =
      floor.calls ? static_cast<double>(*floor.calls) / static_cast<double>(floorFiles) : 0;
  std::map<std::pair<std::string, const BaseFacts*>, double> startupSeconds;
  for (const Job& job : plan.startups) {
    startupSeconds[{job.program, job.base}] = MedianOf(job, &Measurement::wallSeconds);
  }

  report << "Target: " << target << " (" << Grouped(floorFiles) << " files); median of up to "
         << o.repeat << " runs, runs over " << o.onceAbove << " s once; output to files in "
         << outputs << ".\n\n";
  Table scans({"run", "files", "flagged", "files/s", "× floor", "files/s without start-up", "CPU s",
               "CPU × floor", "calls/file", "calls × floor", "peak MB", "runs"});
  bool countsAgree = true;
  for (const Job& job : plan.scans) {
    const std::uint64_t files = job.counts && job.counts->files ? *job.counts->files : floorFiles;
    const double wall = MedianOf(job, &Measurement::wallSeconds);
    const double cpu = MedianOf(job, &Measurement::cpuSeconds);
    const double rate = files / wall;
    std::string withoutStartup = "";
    if (job.base && wall > startupSeconds[{job.program, job.base}]) {
      withoutStartup = Fixed(files / (wall - startupSeconds[{job.program, job.base}]), 0);
    }
    std::string callsPerFile = "";
    std::string callsRatio = "";
    if (job.calls && files > 0) {
      const double perFile = static_cast<double>(*job.calls) / static_cast<double>(files);
      callsPerFile = Fixed(perFile, 2);
      if (floorCalls > 0) callsRatio = Fixed(perFile / floorCalls, 2);
    }
    // A count the program does not print itself is the floor's, in brackets.
    std::string shownFiles = Grouped(files);
    if (!job.counts || !job.counts->files) shownFiles = '(' + shownFiles + ')';
    if (job.kind == ScannerKind::kZorvcl && job.counts && job.counts->files != floorFiles) {
      countsAgree = false;
    }
    scans.Add({job.label + (job.failure.empty() ? "" : " FAILED: " + job.failure), shownFiles,
               job.counts ? Grouped(job.counts->flagged) : "?", Fixed(rate, 0),
               Fixed(rate / floorRate, 3), withoutStartup, Fixed(cpu, 2), Fixed(cpu / floorCpu, 2),
               callsPerFile, callsRatio, Fixed(MedianPeakMb(job), 1),
               std::to_string(job.runs.size())});
  }
  scans.Print(report);

  Table startups({"start-up", "records", "seconds", "× baseline", "peak MB", "decoded MB",
                  "peak − decoded MB", "runs"});
  for (const Job& job : plan.startups) {
    const double seconds = MedianOf(job, &Measurement::wallSeconds);
    std::string ratio = "";
    if (job.program != "baseline" && !o.baseline.empty()) {
      ratio = Fixed(seconds / startupSeconds[{"baseline", job.base}], 3);
    }
    const double decodedMb = static_cast<double>(job.base->decodedBytes) / kBytesPerMb;
    const double peakMb = MedianPeakMb(job);
    startups.Add({job.label + (job.failure.empty() ? "" : " FAILED: " + job.failure),
                  Grouped(job.base->records), Fixed(seconds, 3), ratio, Fixed(peakMb, 1),
                  Fixed(decodedMb, 1), Fixed(peakMb - decodedMb, 1),
                  std::to_string(job.runs.size())});
  }
  startups.Print(report);

  Table bases(
      {"base", "records", "file bytes", "stream bytes", "decoded bytes", "stream / decoded"});
  for (const BaseSpec& spec : startupBases) {
    const BaseFacts& facts = plan.bases.at(BaseLabel(spec));
    bases.Add(
        {BaseLabel(spec), Grouped(facts.records), Grouped(facts.fileBytes),
         Grouped(facts.streamBytes), Grouped(facts.decodedBytes),
         Fixed(static_cast<double>(facts.streamBytes) / static_cast<double>(facts.decodedBytes),
               3)});
  }
  bases.Print(report);
  report << (countsAgree ? "Every zorvcl run counted the floor's files.\n"
                         : "A zorvcl run counted other files than the floor.\n");

  std::cout << report.str();
  if (!o.output.empty()) std::ofstream(o.output) << report.str();
  bool failed = !countsAgree;
  for (const auto* jobs : {&plan.scans, &plan.startups}) {
    for (const Job& job : *jobs) failed = failed || !job.failure.empty() || !job.counts;
  }
  return failed ? 1 : 0;
}

}  // namespace
}  // namespace zorv::bench

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "--floor") {
    std::cout << zorv::bench::FloorCountLine(zorv::bench::RunIoFloor(args[1]));
    return 0;
  }
  zorv::bench::Options options;
  std::string error;
  if (!zorv::bench::ParseOptions(args, &options, &error)) {
    std::cerr << "compare: " << error << "\n" << zorv::bench::kUsage;
    return 2;
  }
  return zorv::bench::RunComparison(options);
}
