/*
 * Process setup runs inside the initializer of the argument list, which then feeds the other
 * services. Process, files and tree are all handed the same names object.
 */
#include "platform/posix/posix_platform.h"

#include <memory>

#include <unistd.h>

#include "platform/host_platform.h"

namespace zorv::platform {

namespace {

// Runs before the members are built, so the keyboard and console never
// see a closed descriptor.
std::vector<std::string> PrepareProcess(int argc, char** argv) {
  OpenMissingStandardDescriptors();
  InstallSignalHandlers();
  std::vector<std::string> arguments;
  // Pushed even when argc is 0, so element 0 exists and the constructor's begin() + 1 stays in
  // range.
  arguments.push_back(ExecutablePath(argc > 0 ? argv[0] : nullptr));
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

}  // namespace

PosixPlatform::PosixPlatform(int argc, char** argv, std::string driveCRoot)
    : arguments_(PrepareProcess(argc, argv)),
      names_(std::move(driveCRoot)),
      console_(STDOUT_FILENO, STDERR_FILENO, STDIN_FILENO),
      process_(arguments_, console_, names_),
      files_(names_, [this] { console_.Flush(); }),
      tree_(names_) {
  // Skips the program path: argc 3 passes two arguments, argc 1 none.
  names_.SetTypedArguments(std::vector<std::string>(arguments_.begin() + 1, arguments_.end()));
}

PosixPlatform::~PosixPlatform() {
  // The members are still alive here, as they are destroyed only after this body.
  console_.Flush();
  RestoreConsoleState();
}

std::unique_ptr<Platform> NewHostPlatform(int argc, char** argv) {
  return std::make_unique<PosixPlatform>(argc, argv);
}

}  // namespace zorv::platform
