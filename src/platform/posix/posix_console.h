// The console on the host's standard output and standard error.
//
// On a terminal, colours, the title and clear-to-end-of-line are ANSI
// escape sequences. The palette's normal colours, light grey on black, are
// the terminal's own default foreground and background, so the output keeps
// the user's theme, light or dark; white is the default foreground in bold,
// the other colours their ANSI counterparts (the palette is in DOS order,
// which differs from ANSI's: DOS 1 is blue, ANSI 1 red). The terminal's
// title is saved before the first title is set and shown again at the end.
// When standard output is not a terminal those write nothing, while text,
// carriage returns, line ends and the bell are written as they are. Text
// goes through ConsoleTextToUtf8. On a terminal every call reaches it at
// once. Otherwise the output to standard output is held in the process's
// buffer (HoldConsoleOutput) and written at the end of each line, before an
// error line, at Flush and at exit, so that a file's progress text goes out
// in one write.
#pragma once

#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/console_line.h"
#include "platform/posix/posix_keyboard.h"

namespace zorv::platform {

class PosixConsole final : public Console {
 public:
  // Text to `outFd`, error lines to `errFd`, keys from `inFd`.
  PosixConsole(int outFd, int errFd, int inFd);

  void SetTitle(std::string_view title) override;
  void SetTextColor(int color) override;
  void SetBackgroundColor(int color) override;
  void Write(std::string_view text) override;
  void EndLine() override;
  void ClearToEndOfLine() override;
  void WriteErrorLine(std::string_view text) override;
  // The width of the terminal, asked anew each time; 0 without asking when
  // the output was no terminal at the start.
  std::size_t ConsoleWidth() override;
  // Every control a terminal would obey written as "?"
  // (common::WithoutTerminalControls).
  void ShowName(std::string_view name, std::string* shown) const override;
  // The held output goes out before a key is taken, so that whatever the
  // user answers has been shown in full. A look that finds no key leaves
  // the text held, to go out with its line: a run looks after every clean
  // file.
  bool KeyWaiting() override;
  std::uint8_t ReadKey() override;
  // Writes the output held so far; called before anything that can wait or
  // end the process.
  void Flush();
  [[nodiscard]] bool terminal() const { return terminal_; }

 private:
  void Emit(int fd, std::string_view bytes);
  void Escape(std::string_view sequence);
  // What sets the current colours from the terminal's defaults.
  [[nodiscard]] std::string CurrentColors() const;
  // Tells the interrupt handler whether the cursor's line shows text, also
  // after a carriage return took the cursor back to its start, so that the
  // line is ended before the shell's prompt comes.
  void NoteLineHoldsText(bool holds);

  int out_;
  int err_;
  bool terminal_;
  bool hold_;  // output to standard output is held back
  // The palette colours set last; -1 while the terminal's own are shown.
  int foreground_ = -1;
  int background_ = -1;
  ConsoleLine line_;
  PosixKeyboard keyboard_;
};

}  // namespace zorv::platform
