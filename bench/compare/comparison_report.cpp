/*
 * Turns a finished plan into Markdown text: four tables between an opening line and a closing
 * verdict. The first scan serves as the floor, whose figures are the divisor of the ratios in the
 * scan table. Median start-up times are collected in a map before any table is printed, because
 * the scan, start-up and decoding tables look them up by program and base. The scan table also
 * decides whether the file counts agree, which the closing line then reports.
 */
#include "compare/comparison_report.h"

#include <map>
#include <sstream>
#include <utility>
#include <vector>

#include "compare/report_table.h"

namespace zorv::bench {
namespace {

// The median start-up of each program with each base.
using StartupSeconds = std::map<std::pair<std::string, const BaseFacts*>, double>;

struct FloorFigures {
  std::uint64_t files = 0;
  double rate = 0;
  double cpu = 0;
  double callsPerFile = 0;  // 0 when not counted
};

// Condenses the floor's runs into the divisors for the other rows. Without a printed file count,
// files stays 0 and callsPerFile is left at 0, which later leaves the call ratio blank.
FloorFigures FiguresOf(const Job& floor) {
  FloorFigures f;
  f.files = floor.counts && floor.counts->files ? *floor.counts->files : 0;
  f.rate = static_cast<double>(f.files) / MedianOf(floor, &Measurement::wallSeconds);
  f.cpu = MedianOf(floor, &Measurement::cpuSeconds);
  if (floor.calls && f.files > 0) {
    f.callsPerFile = static_cast<double>(*floor.calls) / static_cast<double>(f.files);
  }
  return f;
}

// Writes one row per scan and sets `*countsAgree` on the way, so it has to run before the verdict
// is written. `startup` is not const because its lookups use operator[], which inserts 0 for a
// pair that was not measured.
void PrintScans(const Plan& plan, const FloorFigures& floor, StartupSeconds& startup,
                std::ostream& out, bool* countsAgree) {
  Table table({"run", "files", "flagged", "files/s", "× floor", "files/s without start-up", "CPU s",
               "CPU × floor", "calls/file", "calls × floor", "peak MB", "runs"});
  *countsAgree = true;
  for (const Job& job : plan.scans) {
    const bool counted = job.counts && job.counts->files;
    // A program that prints no file count is assumed to have read as many files as the floor, so
    // that a rate can still be given.
    const std::uint64_t files = counted ? *job.counts->files : floor.files;
    const double wall = MedianOf(job, &Measurement::wallSeconds);
    const double cpu = MedianOf(job, &Measurement::cpuSeconds);
    const double rate = static_cast<double>(files) / wall;
    std::string withoutStartup;
    // Takes the median start-up off the scan time: 40000 files in 10 s with a start-up of 2 s make
    // 5000 files/s, 'without start-up'. The cell stays blank for a job without a base, and where
    // the start-up took as long as the scan, which would give a zero or negative time.
    if (job.base && wall > startup[{job.program, job.base}]) {
      withoutStartup =
          Fixed(static_cast<double>(files) / (wall - startup[{job.program, job.base}]), 0);
    }
    std::string callsPerFile;
    std::string callsRatio;
    if (job.calls && files > 0) {
      const double perFile = static_cast<double>(*job.calls) / static_cast<double>(files);
      callsPerFile = Fixed(perFile, 2);
      if (floor.callsPerFile > 0) callsRatio = Fixed(perFile / floor.callsPerFile, 2);
    }
    // A count the program does not print itself is the floor's, in brackets.
    std::string shownFiles = Grouped(files);
    if (!counted) shownFiles = '(' + shownFiles + ')';
    // A scanner run that printed no count is a disagreement too. The test goes by the job's kind,
    // so the program name makes no difference.
    if (job.kind == ScannerKind::kZorvcl && (!counted || files != floor.files)) {
      *countsAgree = false;
    }
    table.Add({RowLabel(job), shownFiles, job.counts ? Grouped(job.counts->flagged) : "?",
               Fixed(rate, 0), Fixed(rate / floor.rate, 3), withoutStartup, Fixed(cpu, 2),
               Fixed(cpu / floor.cpu, 2), callsPerFile, callsRatio, Fixed(MedianPeakMb(job), 1),
               std::to_string(job.runs.size())});
  }
  table.Print(out);
}

void PrintStartups(const Plan& plan, bool baseline, StartupSeconds& startup, std::ostream& out) {
  Table table({"start-up", "records", "seconds", "× baseline", "peak MB", "decoded MB",
               "peak − decoded MB", "runs"});
  for (const Job& job : plan.startups) {
    const double seconds = MedianOf(job, &Measurement::wallSeconds);
    std::string ratio;
    // The baseline's own rows keep a blank ratio. For the others 1.2 s against 1.5 s shows 0.800,
    // so a value below 1 is a faster start-up.
    if (baseline && job.program != "baseline") {
      ratio = Fixed(seconds / startup[{"baseline", job.base}], 3);
    }
    const double decodedMb = static_cast<double>(job.base->decodedBytes) / kBytesPerMb;
    const double peakMb = MedianPeakMb(job);
    table.Add({RowLabel(job), Grouped(job.base->records), Fixed(seconds, 3), ratio,
               Fixed(peakMb, 1), Fixed(decodedMb, 1), Fixed(peakMb - decodedMb, 1),
               std::to_string(job.runs.size())});
  }
  table.Print(out);
}

// Each base's decoding alone against the start-ups with that base: the
// share of a start-up that is decoding, which no loading around it can save.
void PrintDecodes(const Plan& plan, bool baseline, StartupSeconds& startup, std::ostream& out) {
  std::vector<std::string> columns{"run", "records", "seconds", "× zorvcl start-up"};
  // The optional column goes in between the fixed ones, and the rows below add their cell at the
  // same place under the same condition. Changing one without the other would shift the cells
  // against the headings.
  if (baseline) columns.push_back("× baseline start-up");
  columns.push_back("runs");
  Table table(columns);
  for (const DecodeAlone& decode : plan.decodes) {
    const double seconds = Median(decode.seconds);
    auto against = [&](const std::string& program) {
      // A missing start-up reads as 0 from the map, and the cell is then left blank instead of
      // dividing by it.
      const double start = startup[{program, decode.base}];
      return start > 0 ? Fixed(seconds / start, 3) : std::string();
    };
    std::vector<std::string> row{RowLabel("decoding alone, " + decode.label, decode.failure),
                                 Grouped(decode.base->records), Fixed(seconds, 3),
                                 against("zorvcl")};
    if (baseline) row.push_back(against("baseline"));
    row.push_back(std::to_string(decode.seconds.size()));
    table.Add(row);
  }
  table.Print(out);
}

void PrintBases(const Plan& plan, std::ostream& out) {
  Table table(
      {"base", "records", "file bytes", "stream bytes", "decoded bytes", "stream / decoded"});
  for (const NamedBase& base : plan.bases) {
    const BaseFacts& f = base.facts;
    // The last column is the compressed share: a stream of 25 bytes for 100 decoded ones shows
    // 0.250.
    table.Add({base.label, Grouped(f.records), Grouped(f.fileBytes), Grouped(f.streamBytes),
               Grouped(f.decodedBytes),
               Fixed(static_cast<double>(f.streamBytes) / static_cast<double>(f.decodedBytes), 3)});
  }
  table.Print(out);
}

}  // namespace

std::string ComparisonReport(const Plan& plan, const ReportSetting& setting, bool* countsAgree) {
  const FloorFigures floor = FiguresOf(plan.scans.front());
  StartupSeconds startup;
  for (const Job& job : plan.startups) {
    // The key holds the base's address, not its contents, so two bases with equal figures stay
    // apart. Lookups succeed only with the same pointer that the start-up job carries.
    startup[{job.program, job.base}] = MedianOf(job, &Measurement::wallSeconds);
  }
  std::ostringstream out;
  out << "Target: " << setting.target << " (" << Grouped(floor.files) << " files); median of up to "
      << setting.repeat << " runs, runs over " << setting.onceAbove
      << " s once; output to files in " << setting.outputs << ".\n\n";
  PrintScans(plan, floor, startup, out, countsAgree);
  PrintStartups(plan, setting.baseline, startup, out);
  PrintDecodes(plan, setting.baseline, startup, out);
  PrintBases(plan, out);
  out << (*countsAgree ? "Every zorvcl run counted the floor's files.\n"
                       : "A zorvcl run counted other files than the floor.\n");
  return out.str();
}

}  // namespace zorv::bench
