/*
 * Runs a body and turns the TestExit it throws into a return value; other exceptions pass through.
 */
#include "platform/testing/test_exit.h"

#include <stdexcept>

namespace zorv::platform {

int RunToExit(const std::function<void()>& body) {
  try {
    body();
  } catch (const TestExit& exit) {
    return exit.code;
  }
  throw std::logic_error("RunToExit: the body returned without calling Process::Exit");
}

}  // namespace zorv::platform
