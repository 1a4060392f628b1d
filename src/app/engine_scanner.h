// The scan engine as the walk's file scanner.
#pragma once

#include "app/run_context.h"
#include "engine/scan_engine.h"

namespace zorv::app {

class EngineScanner : public FileScanner {
 public:
  explicit EngineScanner(platform::Platform& platform) : engine_(platform) {}
  std::string ScanFile(RunContext& run, platform::WalkedName file) override;
  // Builds the index of the loaded base, so that the first file does not.
  void BaseLoaded(const RunContext& run) override;

 private:
  engine::ScanEngine engine_;
};

}  // namespace zorv::app
