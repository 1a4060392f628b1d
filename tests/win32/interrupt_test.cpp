// ZORVCL.EXE interrupted by Ctrl-C on the console while it decodes its
// base: it ends with 130, removes the loader's temporary file and leaves the
// console's attribute and output code page as it found them. The run shares
// this program's console, as a run started from cmd.exe does, so this
// program needs a console itself: run it in a pseudo-terminal, where wine's
// console works (in_terminal.cmake).
//
// Ctrl-Break is not tested: wine 8 delivers only Ctrl-C
// (GenerateConsoleCtrlEvent with CTRL_BREAK_EVENT fails with error 6, for
// any process group).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../platform/win32/win32_temp_folder.h"
#include "child_process.h"
#include "base/base_image.h"

namespace zorv::win32 {
namespace {

constexpr WORD kStartAttribute = 0x1E;  // yellow on blue
constexpr UINT kStartCodePage = 850;
constexpr DWORD kRunTimeoutMs = 60000;
constexpr char kTempFileName[] = "$zorv$.$$$";
constexpr char kLoading[] = " Virus database loading";
// The loader shows a "." for each block of this many bytes it reads from
// the base file.
constexpr std::size_t kDotBlockSize = 4096;

// Ctrl-C reaches every process of the console, this one too.
BOOL WINAPI KeepRunning(DWORD event) { return event == CTRL_C_EVENT; }

HANDLE OpenInheritable(const char* consoleName) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return ::CreateFileA(consoleName, GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
}

// The console's text from its first row to the cursor's.
std::string ScreenText(HANDLE output) {
  CONSOLE_SCREEN_BUFFER_INFO screen{};
  if (!::GetConsoleScreenBufferInfo(output, &screen)) return {};
  std::string text(static_cast<std::size_t>(screen.dwSize.X) * (screen.dwCursorPosition.Y + 1),
                   '\0');
  DWORD read = 0;
  ::ReadConsoleOutputCharacterA(output, text.data(), static_cast<DWORD>(text.size()), COORD{0, 0},
                                &read);
  text.resize(read);
  return text;
}

class Interrupt : public ::testing::Test {
 protected:
  void SetUp() override {
    output_ = OpenInheritable("CONOUT$");
    input_ = OpenInheritable("CONIN$");
    ASSERT_NE(output_, INVALID_HANDLE_VALUE) << "no console: run this in a pseudo-terminal";
    ASSERT_NE(input_, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(::SetConsoleCtrlHandler(KeepRunning, TRUE));
  }
  void TearDown() override {
    ::SetConsoleCtrlHandler(KeepRunning, FALSE);
    for (const HANDLE handle : {output_, input_}) {
      if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    }
  }

  // A base of 64 MB of records and its control file, dated ahead so that a
  // run does not stop to say the base is old; ZORVCL.EXE takes a good part
  // of a second to decode it. Returns the base file's size.
  std::size_t AddLargeBase() {
    std::vector<std::uint8_t> content;
    for (std::size_t i = 0; content.size() < (64u << 20); ++i) {
      content.push_back(static_cast<std::uint8_t>(i % 98 == 3 ? 10 : 'A' + i % 98 % 26));
    }
    const base::BaseHeader header{"Large", "1.0", base::BaseDate{2099, 1, 1}};
    std::vector<std::uint8_t> file;
    std::string error;
    EXPECT_TRUE(base::MakeBaseFile(content, header, &file, &error)) << error;
    const base::ControlRecordBytes control = base::MakeControlRecord(file, header);
    folder_.AddFile("zorv.avb", std::string(file.begin(), file.end()), FILE_ATTRIBUTE_ARCHIVE);
    folder_.AddFile("zorv.klb", std::string(control.begin(), control.end()),
                    FILE_ATTRIBUTE_ARCHIVE);
    return file.size();
  }

  bool TempFileExists() const {
    return ::GetFileAttributesA((folder_.path() + "\\" + kTempFileName).c_str()) !=
           INVALID_FILE_ATTRIBUTES;
  }

  HANDLE output_ = INVALID_HANDLE_VALUE;
  HANDLE input_ = INVALID_HANDLE_VALUE;
  platform::testing::Win32TempFolder folder_;
};

TEST_F(Interrupt, CtrlCWhileLoadingEndsWith130RemovesTheTemporaryFileAndRestoresTheConsole) {
  const std::size_t baseSize = AddLargeBase();
  folder_.AddDirectory("target");
  // The state the run finds: an attribute at the cursor and a code page
  // other than the one it sets for itself.
  ASSERT_TRUE(::SetConsoleOutputCP(kStartCodePage));
  ASSERT_TRUE(::SetConsoleTextAttribute(output_, kStartAttribute));
  DWORD written = 0;
  ASSERT_TRUE(::WriteFile(output_, "  \r", 3, &written, nullptr));

  const std::string line =
      std::string("\"") + ZORV_ZORVCL + "\" \"" + folder_.path() + "\\target\"";
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(
      StartWithHandles(ZORV_ZORVCL, line, input_, output_, output_, folder_.path(), &process))
      << "error " << ::GetLastError();
  bool seen = false;
  while (!seen && ::WaitForSingleObject(process.hProcess, 1) == WAIT_TIMEOUT) {
    seen = TempFileExists();
  }
  // Sent even when the run ended first, so that its code shows how it ended.
  EXPECT_TRUE(::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) << "error " << ::GetLastError();
  EXPECT_EQ(::WaitForSingleObject(process.hProcess, kRunTimeoutMs), WAIT_OBJECT_0);
  DWORD exitCode = 0;
  ::GetExitCodeProcess(process.hProcess, &exitCode);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);

  EXPECT_TRUE(seen) << "the run ended before its temporary file was seen";
  EXPECT_EQ(exitCode, 130u);
  EXPECT_FALSE(TempFileExists());
  // The interrupt came while the base was being decoded, so while the
  // temporary file was there: far fewer dots than the blocks of the base.
  const std::string shown = ScreenText(output_);
  const std::size_t loading = shown.find(kLoading);
  ASSERT_NE(loading, std::string::npos) << shown;
  const std::size_t dotsFrom = loading + sizeof kLoading - 1;
  const std::size_t dots = shown.find_first_not_of('.', dotsFrom) - dotsFrom;
  EXPECT_LT(dots, baseSize / kDotBlockSize / 2) << shown.substr(loading);

  CONSOLE_SCREEN_BUFFER_INFO screen{};
  ASSERT_TRUE(::GetConsoleScreenBufferInfo(output_, &screen));
  EXPECT_EQ(screen.wAttributes, kStartAttribute);
  EXPECT_EQ(::GetConsoleOutputCP(), kStartCodePage);
}

}  // namespace
}  // namespace zorv::win32
