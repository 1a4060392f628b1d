#include "platform/posix/posix_console.h"

#include <algorithm>
#include <sys/ioctl.h>
#include <unistd.h>

#include "common/utf8_text.h"
#include "platform/cp437.h"
#include "platform/posix/posix_file.h"
#include "platform/posix/posix_process.h"

namespace zorv::platform {

namespace {

// The SGR parameters of each palette colour as a foreground.
struct ForegroundSgr {
  std::string_view parameters;
  bool bold;
};
constexpr ForegroundSgr kForegrounds[16] = {
    {"30", false},  // 0 black
    {"34", false},  // 1 blue
    {"32", false},  // 2 green
    {"36", false},  // 3 cyan
    {"31", false},  // 4 red
    {"35", false},  // 5 magenta
    {"33", false},  // 6 brown
    {"39", false},  // 7 light grey: the terminal's default
    {"90", false},  // 8 dark grey
    {"94", false},  // 9 light blue
    {"92", false},  // 10 light green
    {"96", false},  // 11 light cyan
    {"91", false},  // 12 light red
    {"95", false},  // 13 light magenta
    {"33", false},  // 14 yellow: normal intensity, readable on light themes
    {"39", true},   // 15 white: the terminal's default in bold
};
// The SGR parameter of each palette colour 0..7 as a background.
constexpr std::string_view kBackgrounds[8] = {
    "49",  // 0 black: the terminal's default
    "44",  // 1 blue
    "42",  // 2 green
    "46",  // 3 cyan
    "41",  // 4 red
    "45",  // 5 magenta
    "43",  // 6 brown
    "47",  // 7 light grey
};
constexpr std::string_view kBoldOn = "1;";
constexpr std::string_view kBoldOff = "22;";

}  // namespace

PosixConsole::PosixConsole(int outFd, int errFd, int inFd)
    : out_(outFd),
      err_(errFd),
      terminal_(::isatty(outFd) == 1),
      hold_(!terminal_ && outFd == STDOUT_FILENO),
      keyboard_(inFd) {}

// The columns of the terminal, asked anew on each call so that a resized
// window counts; 0 when the terminal gives no width.
std::size_t PosixConsole::ConsoleWidth() {
  if (!terminal_) return 0;
  winsize size{};
  if (::ioctl(out_, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

void PosixConsole::ShowName(std::string_view name, std::string* shown) const {
  common::WithoutTerminalControls(name, shown);
}

bool PosixConsole::KeyWaiting() {
  const bool waiting = keyboard_.KeyWaiting();
  if (waiting) Flush();
  return waiting;
}

std::uint8_t PosixConsole::ReadKey() {
  Flush();
  return keyboard_.ReadKey();
}

void PosixConsole::Flush() {
  if (hold_) FlushHeldConsoleOutput();
}

void PosixConsole::Emit(int fd, std::string_view bytes) {
  if (fd == out_ && hold_) {
    HoldConsoleOutput(bytes);
    return;
  }
  // A console that cannot be written to has nobody to tell; the run goes on.
  WriteAll(fd, bytes.data(), bytes.size(), nullptr);
}

void PosixConsole::Escape(std::string_view sequence) {
  if (terminal_) Emit(out_, sequence);
}

std::string PosixConsole::CurrentColors() const {
  std::string sequence = "\x1b[0";
  if (foreground_ >= 0) {
    sequence += ';';
    if (kForegrounds[foreground_].bold) sequence += kBoldOn;
    sequence += kForegrounds[foreground_].parameters;
  }
  if (background_ >= 0) {
    sequence += ';';
    sequence += kBackgrounds[background_];
  }
  return sequence + "m";
}

void PosixConsole::NoteLineHoldsText(bool holds) {
  if (terminal_) RememberLineOpen(holds);
}

void PosixConsole::SetTitle(std::string_view title) {
  if (terminal_) ShowTitle("\x1b]0;" + ConsoleTextToUtf8(title) + "\x07");
}

void PosixConsole::SetTextColor(int color) {
  if (!terminal_) return;
  const bool boldShown = foreground_ >= 0 && kForegrounds[foreground_].bold;
  foreground_ = color & 15;
  const ForegroundSgr& sgr = kForegrounds[foreground_];
  std::string change = "\x1b[";
  if (sgr.bold && !boldShown) change += kBoldOn;
  if (!sgr.bold && boldShown) change += kBoldOff;
  change += sgr.parameters;
  ShowColors(change + "m", CurrentColors());
}

void PosixConsole::SetBackgroundColor(int color) {
  if (!terminal_) return;
  background_ = color & 7;
  ShowColors("\x1b[" + std::string(kBackgrounds[background_]) + "m", CurrentColors());
}

void PosixConsole::Write(std::string_view text) {
  // Noted before the write, so that an interrupt in the middle of it ends
  // the line too.
  if (text.find_first_not_of("\r\a") != std::string_view::npos) NoteLineHoldsText(true);
  // Plain ASCII, every name's usual text, goes out as it is, without a copy.
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    Emit(out_, text);
  } else {
    Emit(out_, ConsoleTextToUtf8(text));
  }
  line_.Wrote(text);
}

void PosixConsole::EndLine() {
  Emit(out_, "\n");
  Flush();
  line_.Ended();
  NoteLineHoldsText(false);
}

void PosixConsole::ClearToEndOfLine() {
  Escape("\x1b[K");
  if (line_.atStart()) NoteLineHoldsText(false);
}

void PosixConsole::WriteErrorLine(std::string_view text) {
  if (!line_.atStart()) EndLine();
  Flush();
  Emit(err_, ConsoleTextToUtf8(std::string(text) + "\n"));
}

}  // namespace zorv::platform
