/*
 * Keeps the record of a timed job: sets up its command, decides whether it runs again, takes in
 * its measurements and reduces them to medians for the tables. A caller makes a job with NewJob,
 * then asks RunAgain and hands the result of the run to TakeRun, round after round. TakeRun reads
 * the output file that the run has just written, so it must be called before the next run of that
 * job.
 */
#include "compare/comparison_jobs.h"

#include <algorithm>
#include <cctype>

#include "compare/text_file.h"

namespace zorv::bench {

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  // For an even count the two middle values are averaged: {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5.
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string Slug(const std::string& label) {
  std::string slug;
  // The cast matters because isalnum is undefined for negative char values.
  for (const char c : label) slug += std::isalnum(static_cast<unsigned char>(c)) ? c : '-';
  return slug;
}

Job NewJob(const std::string& label, ScannerKind kind, std::vector<std::string> argv,
           const std::string& cwd, const std::string& outputs) {
  Job job;
  job.label = label;
  job.kind = kind;
  job.command = {std::move(argv), cwd, outputs + "/" + Slug(label) + ".txt", {}, {}};
  return job;
}

const Job& FirstScanner(const std::vector<Job>& jobs) {
  return *std::find_if(jobs.begin(), jobs.end(),
                       [](const Job& job) { return job.kind == ScannerKind::kZorvcl; });
}

bool RunAgain(const Job& job, double onceAbove) {
  // Judged by the first run alone; a slow later one changes nothing.
  return job.runs.empty() || job.runs.front().wallSeconds <= onceAbove;
}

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
  // Tried again after later runs until an output yields counts.
  if (!job.counts) job.counts = ParseOutputCounts(job.kind, output);
}

std::string RowLabel(const std::string& label, const std::string& failure) {
  return failure.empty() ? label : label + " FAILED: " + failure;
}

std::string RowLabel(const Job& job) { return RowLabel(job.label, job.failure); }

std::vector<double> ValuesOf(const Job& job, double Measurement::*field) {
  std::vector<double> values;
  for (const Measurement& m : job.runs) values.push_back(m.*field);
  return values;
}

double MedianOf(const Job& job, double Measurement::*field) { return Median(ValuesOf(job, field)); }

double MedianPeakMb(const Job& job) {
  std::vector<double> values;
  for (const Measurement& m : job.runs) {
    // 50000 kB become 51.2 MB.
    values.push_back(static_cast<double>(m.peakKb) * 1024 / kBytesPerMb);
  }
  return Median(values);
}

}  // namespace zorv::bench
