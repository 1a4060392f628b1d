// Process-wide duties of the POSIX backend: the standard descriptors at
// start, and leaving the terminal as it was found on every way out (normal
// exit, Ctrl-C, termination signals), removing the interrupt file on the
// way. The state lives here, not in an object, because a signal handler
// needs it.
#pragma once

#include <string>
#include <string_view>

#include <termios.h>

namespace zorv::platform {

// Opens /dev/null on any of the descriptors 0 to 2 that is closed, so no file
// the scanner opens can become its keyboard or console.
void OpenMissingStandardDescriptors();

// Installs the handlers of SIGHUP, SIGINT, SIGQUIT, SIGPIPE and SIGTERM: each
// restores the terminal, removes the interrupt file and ends the process
// with 128 + the signal number (130 for Ctrl-C). Also restores at exit().
void InstallExitHandlers();

// The terminal mode to put back at the end of the process.
void RememberTerminalMode(int fd, const termios& mode);
// Whether colours must be reset at the end (standard output is a terminal
// and a colour was set).
void RememberColorsChanged();
// The host path of the file to remove on an interrupt; empty clears it.
void RemoveOnInterruptPath(std::string_view hostPath);

// Puts the terminal mode back and resets the colours; safe in a signal
// handler, and harmless when called again.
void RestoreConsoleState();

// The full path of the running executable (from /proc/self/exe, else
// `argv0` made absolute).
std::string ExecutablePath(const char* argv0);

}  // namespace zorv::platform
