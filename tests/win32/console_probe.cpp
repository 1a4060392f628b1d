// Drives the Win32 console of the backend on a real console and reads the
// screen back: the attribute found at the cursor at start and the colours
// built on it, the code page 437 bytes as cells, clear-to-end-of-line
// (blanks in the current attribute to the right edge, cursor unchanged),
// the title, and the attribute and output code page put back at the end;
// then the keys of console input events written to its own input buffer.
// Run it in a pseudo-terminal, where wine's console works:
//   script -qec "wine console_probe.exe LOG" /dev/null
// It exits with 0 when every check holds, else 1, with the failed checks
// in the file LOG (wine's console redraw makes the terminal's bytes no
// good for comparing).
#include <windows.h>

#include <cstdio>
#include <iterator>
#include <string>

#include "platform/win32/win32_console.h"
#include "platform/win32/win32_keyboard.h"
#include "platform/win32/win32_process.h"

namespace {

constexpr WORD kStartAttribute = 0x1E;  // yellow on blue
constexpr UINT kStartCodePage = 850;

HANDLE g_output;
std::string g_failures;

void Check(bool holds, const std::string& what) {
  if (!holds) g_failures += what + "\n";
}

CONSOLE_SCREEN_BUFFER_INFO Screen() {
  CONSOLE_SCREEN_BUFFER_INFO screen{};
  ::GetConsoleScreenBufferInfo(g_output, &screen);
  return screen;
}

// The characters and attributes of `length` cells of row `y` from column `x`.
std::string Characters(SHORT x, SHORT y, DWORD length) {
  std::string cells(length, '\0');
  DWORD read = 0;
  ::ReadConsoleOutputCharacterA(g_output, cells.data(), length, COORD{x, y}, &read);
  cells.resize(read);
  return cells;
}

bool AllAttributes(SHORT x, SHORT y, DWORD length, WORD attribute) {
  std::basic_string<WORD> attributes(length, 0);
  DWORD read = 0;
  ::ReadConsoleOutputAttribute(g_output, attributes.data(), length, COORD{x, y}, &read);
  if (read != length) return false;
  for (const WORD a : attributes) {
    if (a != attribute) return false;
  }
  return true;
}

std::string Hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

INPUT_RECORD KeyEvent(bool down, WORD virtualKey, WORD scanCode, char character,
                      WORD repeats = 1) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = down;
  record.Event.KeyEvent.wRepeatCount = repeats;
  record.Event.KeyEvent.wVirtualKeyCode = virtualKey;
  record.Event.KeyEvent.wVirtualScanCode = scanCode;
  record.Event.KeyEvent.uChar.AsciiChar = character;
  return record;
}

// Console input events, as a keyboard gives them, read back as keys.
void CheckKeys() {
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (!::GetConsoleMode(input, &mode)) {
    Check(false, "standard input is no console");
    return;
  }
  ::FlushConsoleInputBuffer(input);
  zorv::platform::Win32Keyboard keyboard(input);
  const INPUT_RECORD events[] = {
      KeyEvent(true, VK_SHIFT, 0x2A, 0),    // a modifier: no key
      KeyEvent(true, 'A', 0x1E, 'a'),       // its character
      KeyEvent(false, 'A', 0x1E, 'a'),      // a key-up: no key
      KeyEvent(true, VK_ESCAPE, 0x01, 0),   // Esc without its character
      KeyEvent(true, VK_UP, 0x48, 0),       // 0 and the key code
      KeyEvent(true, VK_F11, 0x57, 0),      // a key code that is no scan code
      KeyEvent(true, VK_CAPITAL, 0x3A, 0),  // a lock key: no key
      KeyEvent(true, 'Y', 0x15, 'y', 2),    // a repeated key
  };
  DWORD written = 0;
  ::WriteConsoleInputA(input, events, static_cast<DWORD>(std::size(events)), &written);
  Check(written == std::size(events), "the events written to the input buffer");
  Check(keyboard.KeyWaiting(), "a key waiting after the events");
  // Wine's console reads the terminal only while a wait is pending, and
  // what the terminal sends (now and then the key 0 3) may come before or
  // after the events: their keys are looked for, one after another, among
  // those read.
  const std::string expected = {'a', 27, 0, 72, 0, static_cast<char>(133), 'y', 'y'};
  std::string keys;
  while (keys.find(expected) == std::string::npos && keys.size() < 4 * expected.size() &&
         keyboard.KeyWaiting()) {
    keys += static_cast<char>(keyboard.ReadKey());
  }
  std::string shown;
  for (const char key : keys) shown += Hex(static_cast<unsigned char>(key)) + " ";
  Check(keys.find(expected) != std::string::npos, "the keys of the events, got " + shown);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  g_output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (!::GetConsoleMode(g_output, &mode)) {
    g_failures = "standard output is no console\n";
  } else {
    // The state the program finds: an attribute at the cursor and a code
    // page of the console's own.
    ::SetConsoleOutputCP(kStartCodePage);
    ::SetConsoleTextAttribute(g_output, kStartAttribute);
    DWORD written = 0;
    ::WriteFile(g_output, "  \r", 3, &written, nullptr);
    const SHORT row = Screen().dwCursorPosition.Y;
    {
      zorv::platform::Win32Console console(g_output, ::GetStdHandle(STD_ERROR_HANDLE),
                                           ::GetStdHandle(STD_INPUT_HANDLE));
      Check(console.ConsoleWidth() == static_cast<std::size_t>(Screen().dwSize.X),
            "width is the buffer's");
      Check(::GetConsoleOutputCP() == 437, "code page 437 for the run");

      console.SetTextColor(15);  // keeps the background found at start
      console.Write("W");
      Check(AllAttributes(0, row, 1, 0x1F), "white on the starting blue");
      console.SetBackgroundColor(4);
      console.Write("\xDB\xFE");
      Check(Characters(1, row, 2) == "\xDB\xFE", "code page 437 bytes as they are");
      Check(AllAttributes(1, row, 2, 0x4F), "white on red");

      console.SetBackgroundColor(0);
      console.SetTextColor(7);
      // The whole row written to its right edge first, so that a clear that
      // stops short shows.
      const std::string full(static_cast<std::size_t>(Screen().dwSize.X), 'x');
      DWORD filled = 0;
      ::WriteConsoleOutputCharacterA(g_output, full.data(), static_cast<DWORD>(full.size()),
                                     COORD{0, row}, &filled);
      console.Write("\rAB");
      console.ClearToEndOfLine();
      const CONSOLE_SCREEN_BUFFER_INFO screen = Screen();
      const auto rest = static_cast<DWORD>(screen.dwSize.X - 2);
      Check(screen.dwCursorPosition.X == 2 && screen.dwCursorPosition.Y == row,
            "the clear leaves the cursor where it was");
      Check(Characters(0, row, 2) == "AB", "the text before the cursor stays");
      Check(Characters(2, row, rest) == std::string(rest, ' '), "blanks to the right edge");
      Check(AllAttributes(2, row, rest, 0x07), "the blanks in the current attribute");

      console.EndLine();
      Check(Screen().dwCursorPosition.X == 0 && Screen().dwCursorPosition.Y == row + 1,
            "a line end goes to the start of the next line");

      console.SetTitle("Zorv! probe ");
      char title[64] = {};
      ::GetConsoleTitleA(title, sizeof title);
      Check(std::string(title) == "Zorv! probe ", std::string("title, got \"") + title + "\"");
      console.SetTextColor(14);
    }
    zorv::platform::RestoreConsoleState();
    Check(Screen().wAttributes == kStartAttribute,
          "attribute put back, got " + Hex(Screen().wAttributes));
    Check(::GetConsoleOutputCP() == kStartCodePage, "code page put back");
    CheckKeys();
  }
  if (FILE* log = std::fopen(argv[1], "wb")) {
    std::fputs(g_failures.empty() ? "all checks hold\n" : g_failures.c_str(), log);
    std::fclose(log);
  }
  return g_failures.empty() ? 0 : 1;
}
