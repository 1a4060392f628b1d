// The console and its keyboard: text in the 16 colours of a text console,
// the title, the error stream, names as the console shows them, and keys.
// Called from the main thread alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zorv::platform {

// Console colours of the 16-colour text palette (DOS order: 1 blue, 4 red).
inline constexpr int kColorBlack = 0;
inline constexpr int kColorRed = 4;
inline constexpr int kColorLightGrey = 7;
inline constexpr int kColorYellow = 14;
inline constexpr int kColorWhite = 15;

inline constexpr std::uint8_t kKeyEsc = 27;

class Console {
 public:
  virtual ~Console() = default;

  virtual void SetTitle(std::string_view title) = 0;
  // Foreground 0..15; keeps the background.
  virtual void SetTextColor(int color) = 0;
  // Background 0..7; keeps the foreground.
  virtual void SetBackgroundColor(int color) = 0;
  // Writes text at the cursor in the current colours and flushes at once.
  // The text is code page 437 bytes; "\r" returns to the start of the line,
  // "\a" sounds the bell. It never contains "\n": use EndLine().
  virtual void Write(std::string_view text) = 0;
  // Moves the cursor to the start of the next line.
  virtual void EndLine() = 0;
  // Blanks the line from the cursor to its end; the cursor stays.
  virtual void ClearToEndOfLine() = 0;
  // Writes one line of a run-time error report to the error stream, starting
  // on a fresh console line when the cursor is not at the start of one.
  virtual void WriteErrorLine(std::string_view text) = 0;
  // The width of the console in columns; 0 when the output is no terminal or
  // its width is unknown.
  virtual std::size_t ConsoleWidth() = 0;
  // A file system's name as console lines and the report show it: on POSIX
  // every control a terminal would obey is written as "?"
  // (common::WithoutTerminalControls), so a name can neither drive the
  // terminal nor forge a line; a Win32 backend shows names as they are. Only
  // for showing: files are still opened, scanned and deleted by the real name.
  // Written into `*shown`, whose room is reused, so that showing a name
  // costs no allocation once the room fits.
  virtual void ShowName(std::string_view name, std::string* shown) const = 0;
  // The same as a string of its own.
  [[nodiscard]] std::string ShownName(std::string_view name) const {
    std::string shown;
    ShowName(name, &shown);
    return shown;
  }
  // True when a key can be read without waiting.
  virtual bool KeyWaiting() = 0;
  // Reads one key without echo, waiting for it. A key that gives no
  // character reads as 0, and its key code on the next call. When no key can
  // ever come (input closed), returns Esc.
  virtual std::uint8_t ReadKey() = 0;
};

// A Console that forwards every call to another, for a double that changes
// only some.
class ConsoleWrapper : public Console {
 public:
  explicit ConsoleWrapper(Console& target) : target_(target) {}
  void SetTitle(std::string_view title) override { target_.SetTitle(title); }
  void SetTextColor(int color) override { target_.SetTextColor(color); }
  void SetBackgroundColor(int color) override { target_.SetBackgroundColor(color); }
  void Write(std::string_view text) override { target_.Write(text); }
  void EndLine() override { target_.EndLine(); }
  void ClearToEndOfLine() override { target_.ClearToEndOfLine(); }
  void WriteErrorLine(std::string_view text) override { target_.WriteErrorLine(text); }
  std::size_t ConsoleWidth() override { return target_.ConsoleWidth(); }
  void ShowName(std::string_view name, std::string* shown) const override {
    target_.ShowName(name, shown);
  }
  bool KeyWaiting() override { return target_.KeyWaiting(); }
  std::uint8_t ReadKey() override { return target_.ReadKey(); }

 private:
  Console& target_;
};

}  // namespace zorv::platform
