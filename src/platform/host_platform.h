// The backend of the system the program was built for. The build chooses it
// (the POSIX one in platform/posix); nothing else names a backend.
#pragma once

#include <memory>

#include "platform/platform.h"

namespace zorv::platform {

// Makes the host's platform; call it once, first thing in main, and keep it
// for the whole process. `argc` and `argv` are main's, for a host whose
// arguments come from there.
std::unique_ptr<Platform> NewHostPlatform(int argc, char** argv);

}  // namespace zorv::platform
