// The console on the process's standard output and standard error.
//
// Whether standard output is a console is asked of its handle
// (GetConsoleMode), never by opening CONOUT$. On a console the text goes
// out as code page 437 bytes with the output code page set to 437 for the
// run; colours are console attributes, starting from the attribute found at
// the cursor; the title is the window's; clear-to-end-of-line writes blanks
// in the current attribute from the cursor to the buffer's right edge and
// leaves the cursor where it was. The attribute and the code page are put
// back at the end (win32_process.h). When standard output is not a console,
// colours, title and clear write nothing, and text, carriage returns, the
// bell and line ends (CR LF) are written byte for byte. Every call reaches
// the handle at once.
#pragma once

#include <cstddef>
#include <string_view>

#include <windows.h>

#include "platform/console_line.h"

namespace zorv::platform {

class Win32Console {
 public:
  Win32Console(HANDLE output, HANDLE error);

  void SetTitle(std::string_view title);
  void SetTextColor(int color);
  void SetBackgroundColor(int color);
  void Write(std::string_view text);
  void EndLine();
  void ClearToEndOfLine();
  void WriteErrorLine(std::string_view text);
  // The columns of the screen buffer, where a line wraps; 0 when standard
  // output is not a console.
  std::size_t Width();

 private:
  void SetAttribute(WORD attribute);

  HANDLE output_;
  HANDLE error_;
  bool console_ = false;
  WORD attribute_ = 0x07;
  ConsoleLine line_;
};

}  // namespace zorv::platform
