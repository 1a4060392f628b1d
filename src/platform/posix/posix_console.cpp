#include "platform/posix/posix_console.h"

#include <unistd.h>

#include "platform/cp437.h"
#include "platform/posix/posix_file.h"
#include "platform/posix/posix_process.h"

namespace zorv::platform {

namespace {

// DOS colour index (bit 0 blue, bit 1 green, bit 2 red) to ANSI's (bit 0
// red, bit 1 green, bit 2 blue).
constexpr int kDosToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr int kBrightBit = 8;

}  // namespace

std::string AnsiForeground(int color) {
  const int base = (color & kBrightBit) != 0 ? 90 : 30;
  return "\x1b[" + std::to_string(base + kDosToAnsi[color & 7]) + "m";
}

std::string AnsiBackground(int color) { return "\x1b[" + std::to_string(40 + kDosToAnsi[color & 7]) + "m"; }

PosixConsole::PosixConsole(int outFd, int errFd)
    : out_(outFd), err_(errFd), terminal_(::isatty(outFd) == 1) {}

void PosixConsole::Emit(int fd, std::string_view bytes) {
  // A console that cannot be written to has nobody to tell; the run goes on.
  WriteAll(fd, bytes.data(), bytes.size(), nullptr);
}

void PosixConsole::Escape(std::string_view sequence) {
  if (terminal_) Emit(out_, sequence);
}

void PosixConsole::SetTitle(std::string_view title) {
  Escape("\x1b]0;" + ConsoleTextToUtf8(title) + "\x07");
}

void PosixConsole::SetTextColor(int color) {
  if (!terminal_) return;
  RememberColorsChanged();
  Escape(AnsiForeground(color));
}

void PosixConsole::SetBackgroundColor(int color) {
  if (!terminal_) return;
  RememberColorsChanged();
  Escape(AnsiBackground(color));
}

void PosixConsole::Write(std::string_view text) {
  Emit(out_, ConsoleTextToUtf8(text));
  line_.Wrote(text);
}

void PosixConsole::EndLine() {
  Emit(out_, "\n");
  line_.Ended();
}

void PosixConsole::ClearToEndOfLine() { Escape("\x1b[K"); }

void PosixConsole::WriteErrorLine(std::string_view text) {
  if (!line_.atStart()) EndLine();
  Emit(err_, ConsoleTextToUtf8(std::string(text) + "\n"));
}

}  // namespace zorv::platform
