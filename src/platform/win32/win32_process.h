// Process-wide duties of the Win32 backend: the arguments, and leaving the
// console as it was found on every way out (normal exit, Ctrl-C, Ctrl-Break,
// closing the console window), removing the interrupt file on the way. The
// state lives here, not in an object, because the console control handler
// runs on a thread of its own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <windows.h>

namespace zorv::platform {

// Argument 0 is the program's full path (GetModuleFileNameA), the rest come
// from GetCommandLineA, split by SplitCommandLine.
std::vector<std::string> ProcessArguments();

// The processors of the process's affinity mask, at least 1.
std::size_t AffinityProcessors();

// Installs the console control handler: Ctrl-C, Ctrl-Break, closing the
// console, log-off and shut-down restore the console, remove the interrupt
// file and end the process with 130. Also keeps the system from asking the
// user about a drive without a medium.
void InstallExitHandlers();

// The console output to put back at the end: its handle, the attribute at
// the cursor at start and the output code page.
void RememberConsoleOutput(HANDLE output, WORD attribute, UINT codePage);
// The file to remove on an interrupt; empty clears it.
void RemoveOnInterruptName(std::string_view name);

// Puts the attribute and the code page back; harmless when called again.
void RestoreConsoleState();

}  // namespace zorv::platform
