// zorvcl: the console scanner over the host's files, drive C: being "/".
#include "app/engine_scanner.h"
#include "app/run_scanner.h"
#include "base/base_loader.h"
#include "platform/posix_platform.h"

int main(int argc, char** argv) {
  zorv::platform::PosixPlatform platform(argc, argv);
  zorv::app::EngineScanner scanner(platform);
  zorv::app::RunScanner(platform, {scanner, zorv::base::LoadVirusBase});
}
