#include "app/run_services.h"

namespace zorv::app {

int DeleteFileForced(RunContext& run, std::string_view name, std::size_t trustedPrefix) {
  // Clearing read-only, hidden and system lets the delete through; when the
  // attributes cannot be set, the delete itself reports why.
  static_cast<void>(
      run.platform.SetAttributesInTree(name, platform::kAttrArchive, trustedPrefix));
  return run.platform.RemoveFile(name, trustedPrefix).code;
}

}  // namespace zorv::app
