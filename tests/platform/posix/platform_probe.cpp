// A small program over PosixPlatform that the terminal and process tests
// drive from outside (through a pseudo-terminal or pipes):
//   platform_probe keys              sets title "T" and colour 15, prints
//                                    "ready", then "key N" for each key
//                                    read until "q"; exit 0
//   platform_probe console           writes one of each console call and
//                                    each kind of colour change; exit 7
//   platform_probe waiting           prints "waiting 0|1", whether a key
//                                    is waiting; exit 0
//   platform_probe wait FILE         marks FILE for removal on interrupt,
//                                    prints "ready", leaves "progress \r"
//                                    on its line and waits for a key
//   platform_probe standard REPORT   writes what descriptors 0 to 2 are to
//                                    REPORT, then what the keyboard gives
//   platform_probe held              writes "held text\r" to the console,
//                                    "ready" straight to standard error,
//                                    and waits for a signal
//   platform_probe flood             writes lines to the console for ever
#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <string_view>

#include "platform/posix/posix_platform.h"

namespace {

using zorv::platform::PosixPlatform;

void Keys(PosixPlatform& p) {
  p.SetTitle("T");
  p.SetTextColor(15);
  p.Write("ready");
  p.EndLine();
  for (;;) {
    const int key = p.ReadKey();
    p.Write("key " + std::to_string(key));
    p.EndLine();
    if (key == 'q') p.Exit(0);
  }
}

void Console(PosixPlatform& p) {
  p.SetTitle("T");
  p.SetTextColor(15);
  p.SetBackgroundColor(4);
  p.Write("\xDB\xDF\xFE");
  p.SetTextColor(1);
  p.ClearToEndOfLine();
  p.Write("\r\a");
  p.EndLine();
  p.SetBackgroundColor(0);
  p.SetTextColor(14);
  p.SetTextColor(15);
  p.SetTextColor(7);
  p.Write("open");
  p.WriteErrorLine("err");
  p.Exit(7);
}

void Wait(PosixPlatform& p, const char* file) {
  p.RemoveOnInterrupt(file);
  p.Write("ready");
  p.EndLine();
  p.Write("progress \r");
  p.Write("got " + std::to_string(p.ReadKey()));
  p.EndLine();
  p.Exit(0);
}

void Waiting(PosixPlatform& p) {
  p.Write("waiting " + std::to_string(p.KeyWaiting()));
  p.EndLine();
  p.Exit(0);
}

std::string Describe(int fd) {
  if (::fcntl(fd, F_GETFD) == -1) return "closed";
  char target[256] = {};
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
  return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : "open";
}

void Standard(PosixPlatform& p, const char* report) {
  std::ofstream out(report);
  for (int fd = 0; fd <= 2; ++fd) out << fd << " " << Describe(fd) << "\n";
  out << "waiting " << p.KeyWaiting() << "\n";
  out << "key " << int{p.ReadKey()} << "\n";
  out.close();
  p.Exit(0);
}

// Console output that is no terminal stays held here until a signal ends
// the process.
void Held(PosixPlatform& p) {
  p.Write("held text\r");
  constexpr std::string_view kReady = "ready\n";
  if (::write(STDERR_FILENO, kReady.data(), kReady.size()) < 0) p.Exit(3);
  for (;;) ::pause();
}

void Flood(PosixPlatform& p) {
  const std::string line(1000, 'x');
  for (;;) {
    p.Write(line);
    p.EndLine();
  }
}

}  // namespace

int main(int argc, char** argv) {
  PosixPlatform platform(argc, argv);
  const std::string_view mode = argc > 1 ? argv[1] : "";
  if (mode == "keys") Keys(platform);
  if (mode == "console") Console(platform);
  if (mode == "waiting") Waiting(platform);
  if (mode == "wait" && argc > 2) Wait(platform, argv[2]);
  if (mode == "standard" && argc > 2) Standard(platform, argv[2]);
  if (mode == "held") Held(platform);
  if (mode == "flood") Flood(platform);
  platform.Exit(2);
}
