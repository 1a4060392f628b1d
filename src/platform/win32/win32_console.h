// The console on the process's standard output and standard error, with
// the keyboard on its standard input (win32_keyboard.h).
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
// the handle at once. Names are shown as they are: the console shows no
// terminal controls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <windows.h>

#include "platform/console.h"
#include "platform/console_line.h"
#include "platform/win32/win32_keyboard.h"

namespace zorv::platform {

class Win32Console final : public Console {
 public:
  // Text to `output`, error lines to `error`, keys from `input`.
  Win32Console(HANDLE output, HANDLE error, HANDLE input);

  void SetTitle(std::string_view title) override;
  void SetTextColor(int color) override;
  void SetBackgroundColor(int color) override;
  void Write(std::string_view text) override;
  void EndLine() override;
  void ClearToEndOfLine() override;
  void WriteErrorLine(std::string_view text) override;
  // The columns of the screen buffer, where a line wraps; 0 when standard
  // output is not a console.
  std::size_t ConsoleWidth() override;
  void ShowName(std::string_view name, std::string* shown) const override { shown->assign(name); }
  bool KeyWaiting() override { return keyboard_.KeyWaiting(); }
  std::uint8_t ReadKey() override { return keyboard_.ReadKey(); }

 private:
  void SetAttribute(WORD attribute);

  HANDLE output_;
  HANDLE error_;
  bool console_ = false;
  WORD attribute_ = 0x07;
  ConsoleLine line_;
  Win32Keyboard keyboard_;
};

}  // namespace zorv::platform
