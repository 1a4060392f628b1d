// The console on the host's standard output and standard error.
//
// On a terminal, colours, the title and clear-to-end-of-line are ANSI
// escape sequences (the 16-colour palette is in DOS order, which differs
// from ANSI's: DOS 1 is blue, ANSI 1 red). When standard output is not a
// terminal those write nothing, while text, carriage returns, line ends and
// the bell are written as they are. Text goes through ConsoleTextToUtf8, and
// every call reaches the descriptor at once (no buffering).
#pragma once

#include <string>
#include <string_view>

#include "platform/console_line.h"

namespace zorv::platform {

// The SGR sequence for a foreground colour 0..15 or a background 0..7.
std::string AnsiForeground(int color);
std::string AnsiBackground(int color);

class PosixConsole {
 public:
  PosixConsole(int outFd, int errFd);

  void SetTitle(std::string_view title);
  void SetTextColor(int color);
  void SetBackgroundColor(int color);
  void Write(std::string_view text);
  void EndLine();
  void ClearToEndOfLine();
  void WriteErrorLine(std::string_view text);

 private:
  void Emit(int fd, std::string_view bytes);
  void Escape(std::string_view sequence);

  int out_;
  int err_;
  bool terminal_;
  ConsoleLine line_;
};

}  // namespace zorv::platform
