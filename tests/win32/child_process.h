// Starting a program of the build as a Windows process of its own, with the
// standard handles a test gives it.
#pragma once

#include <windows.h>

#include <string>

namespace zorv::win32 {

// Starts `program` with the whole `commandLine` (the program's quoted path
// first) in `folder`; the child inherits `input`, `output` and `error` as
// its standard handles. True when it started: `*process` then holds its
// handles, which the caller closes.
inline bool StartWithHandles(const char* program, std::string commandLine, HANDLE input,
                             HANDLE output, HANDLE error, const std::string& folder,
                             PROCESS_INFORMATION* process) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = output;
  startup.hStdError = error;
  return ::CreateProcessA(program, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                          folder.c_str(), &startup, process) != FALSE;
}

}  // namespace zorv::win32
