/*
 * Writes text and error lines to Win32 handles, adding colours, title and clearing only when the
 * output is a console. The constructor settles that once in console_, which the calls for those
 * extras and the width check. Text goes out through Emit and updates line_, which WriteErrorLine
 * consults before it uses the error handle. The colour setters merge their bits into the cached
 * attribute_, so text and background can be set in either order.
 */
#include "platform/win32/win32_console.h"

#include <string>
#include <vector>

#include "platform/win32/win32_file.h"
#include "platform/win32/win32_process.h"

namespace zorv::platform {

namespace {

constexpr UINT kConsoleCodePage = 437;
constexpr char kLineEnd[] = "\r\n";

void Emit(HANDLE handle, std::string_view bytes) {
  // A console that cannot be written to has nobody to tell; the run goes on.
  static_cast<void>(WriteAllTo(handle, bytes.data(), bytes.size(), nullptr));
}

}  // namespace

Win32Console::Win32Console(HANDLE output, HANDLE error, HANDLE input)
    : output_(output), error_(error), keyboard_(input) {
  DWORD mode = 0;
  CONSOLE_SCREEN_BUFFER_INFO screen;
  console_ = ::GetConsoleMode(output_, &mode) && ::GetConsoleScreenBufferInfo(output_, &screen);
  if (!console_) return;
  attribute_ = screen.wAttributes;
  WORD atCursor = 0;
  DWORD read = 0;
  // The cell under the cursor decides the starting colours; the buffer's own attribute stays as
  // the fallback when this read fails.
  if (::ReadConsoleOutputAttribute(output_, &atCursor, 1, screen.dwCursorPosition, &read) &&
      read == 1) {
    attribute_ = atCursor;
  }
  // Must come before the code page is changed, or 437 would be remembered as the page to put back.
  RememberConsoleOutput(output_, attribute_, ::GetConsoleOutputCP());
  ::SetConsoleOutputCP(kConsoleCodePage);
  ::SetConsoleTextAttribute(output_, attribute_);
}

void Win32Console::SetAttribute(WORD attribute) {
  attribute_ = attribute;
  if (console_) ::SetConsoleTextAttribute(output_, attribute_);
}

void Win32Console::SetTitle(std::string_view title) {
  if (console_) ::SetConsoleTitleA(std::string(title).c_str());
}

void Win32Console::SetTextColor(int color) {
  SetAttribute(static_cast<WORD>((attribute_ & 0xF0) | (color & 0x0F)));
}

void Win32Console::SetBackgroundColor(int color) {
  // Three bits are kept, so the background's intensity bit ends up clear: 0x07 with colour 4 gives
  // 0x47.
  SetAttribute(static_cast<WORD>((attribute_ & 0x0F) | ((color & 0x07) << 4)));
}

void Win32Console::Write(std::string_view text) {
  Emit(output_, text);
  line_.Wrote(text);
}

void Win32Console::EndLine() {
  Emit(output_, kLineEnd);
  line_.Ended();
}

void Win32Console::ClearToEndOfLine() {
  CONSOLE_SCREEN_BUFFER_INFO screen;
  if (!console_ || !::GetConsoleScreenBufferInfo(output_, &screen)) return;
  const COORD cursor = screen.dwCursorPosition;
  const SHORT width = static_cast<SHORT>(screen.dwSize.X - cursor.X);
  if (width <= 0) return;
  CHAR_INFO blank;
  blank.Char.AsciiChar = ' ';
  blank.Attributes = screen.wAttributes;
  const std::vector<CHAR_INFO> blanks(static_cast<std::size_t>(width), blank);
  // The right edge is inclusive: with 80 columns and the cursor at 70, ten blanks fill columns 70
  // to 79.
  SMALL_RECT region{cursor.X, cursor.Y, static_cast<SHORT>(screen.dwSize.X - 1), cursor.Y};
  ::WriteConsoleOutputA(output_, blanks.data(), COORD{width, 1}, COORD{0, 0}, &region);
}

std::size_t Win32Console::ConsoleWidth() {
  CONSOLE_SCREEN_BUFFER_INFO screen;
  if (!console_ || !::GetConsoleScreenBufferInfo(output_, &screen) || screen.dwSize.X <= 0)
    return 0;
  return static_cast<std::size_t>(screen.dwSize.X);
}

void Win32Console::WriteErrorLine(std::string_view text) {
  if (!line_.atStart()) EndLine();
  Emit(error_, std::string(text) + kLineEnd);
}

}  // namespace zorv::platform
