// The scan engine as the walk's file scanner.
#pragma once

#include <cstddef>
#include <memory>

#include "app/run_context.h"
#include "engine/scan_engine.h"

namespace zorv::app {

class EngineScanner : public FileScanner {
 public:
  // Scans ahead on one worker per core the process may use
  // (Process::UsableCores); with one core every file is scanned when it is
  // handled.
  explicit EngineScanner(platform::Platform& platform);
  // Scans ahead on `workers` threads; 0 or 1 scans every file when it is
  // handled, and so does a run for which the system gives no thread.
  EngineScanner(platform::Platform& platform, std::size_t workers);

  engine::ScanOutcome ScanFile(RunContext& run, const walk::OpenedFile& file) override;
  // Builds the index of the loaded base, so that the first file does not,
  // and the matcher the scans share.
  void BaseLoaded(const RunContext& run) override;
  [[nodiscard]] std::size_t Workers() const override { return workers_ < 2 ? 0 : workers_; }
  [[nodiscard]] std::size_t FilesAhead() const override;
  [[nodiscard]] walk::WorkerScan WorkerScanFunction() const override;

 private:
  engine::ScanEngine engine_;
  std::size_t workers_;
  // Matches against the loaded base, from BaseLoaded on (which a run calls
  // before its first file); shared by the workers, which only call it.
  engine::SignatureMatcher match_;
  engine::ScanSettings settings_;  // the run's, from BaseLoaded on
};

}  // namespace zorv::app
