// How a test backend ends a run: Exit throws TestExit, and RunToExit turns
// that back into the exit code, so a whole run can be driven in-process.
#pragma once

#include <functional>

namespace zorv::platform {

// What a test backend's Exit throws. Deliberately not a std::exception, so
// that no handler of the code under test catches it by accident.
struct TestExit {
  int code;
};

// Runs `body`, which must end through Process::Exit, and returns the exit
// code. Throws std::logic_error when `body` returns instead, so the test
// fails loudly.
int RunToExit(const std::function<void()>& body);

}  // namespace zorv::platform
