// Helpers for end-to-end tests: a temporary folder and a way to run a built
// program in it with chosen standard input.
//
//   zorv::testing::TempFolder dir;
//   dir.Write("sub/a.com", "text");
//   auto result = zorv::testing::RunProcess(
//       {zorv::testing::ZorvclPath(), dir / "sub", "/r"}, dir.path(), "n");
//   EXPECT_EQ(result.exitCode, 0);
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorv::testing {

// A fresh folder under $ZORV_TEST_TMPDIR, $TMPDIR or /tmp, removed with
// everything in it when the object goes, also read-only files and
// directories that cannot be listed or entered (their permissions are
// widened first). Symbolic links inside are removed, never followed.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The folder's absolute path, without a trailing "/".
  [[nodiscard]] const std::string& path() const { return path_; }
  // The absolute path of `relative` inside the folder.
  std::string operator/(std::string_view relative) const;

  // Writes `content` to the file `relative` (created or truncated; missing
  // parent directories are created) and returns its absolute path.
  std::string Write(std::string_view relative, std::string_view content) const;
  // Creates the directory `relative` with its parents; returns its path.
  std::string MakeDir(std::string_view relative) const;
  // The whole content of the file `relative`; fails the test when it cannot
  // be read and returns "".
  [[nodiscard]] std::string Read(std::string_view relative) const;
  [[nodiscard]] bool Exists(std::string_view relative) const;
  // Sets the permission bits of `relative` ("" is the folder itself).
  void SetMode(std::string_view relative, unsigned mode) const;

 private:
  std::string path_;
};

struct ProcessResult {
  std::string out;     // everything written to standard output
  std::string err;     // everything written to standard error
  int exitCode = -1;   // the exit status; -1 when the program did not exit
  int signal = 0;      // the signal that ended it, 0 when it exited
  bool timedOut = false;
};

// Standard input closed (as opposed to a pipe that delivers no bytes).
inline constexpr std::nullopt_t kNoInput = std::nullopt;

// Runs `command` (the program, searched in PATH when it holds no "/", and
// its arguments) in the working directory `cwd` to its end and captures its
// output. `input` is fed through a pipe as standard input, which is then
// closed; kNoInput starts the program with standard input closed. After
// `timeout` the program is killed with SIGKILL and the result says so. A program
// that cannot be started exits with 127.
ProcessResult RunProcess(const std::vector<std::string>& command, const std::string& cwd,
                         const std::optional<std::string>& input = kNoInput,
                         std::chrono::steady_clock::duration timeout = std::chrono::seconds(60));

// Absolute paths of the built programs and of the source tree.
std::string ZorvclPath();
std::string ZorvbasePath();
std::string SourceDir();

}  // namespace zorv::testing
