// zorvcl: the console scanner over the host's files.
#include "app/engine_scanner.h"
#include "app/run_scanner.h"
#include "platform/host_platform.h"

int main(int argc, char** argv) {
  const auto platform = zorv::platform::NewHostPlatform(argc, argv);
  zorv::app::EngineScanner scanner(*platform);
  zorv::app::RunScanner(*platform, {scanner, zorv::app::LoadVirusBaseIntoRun});
}
