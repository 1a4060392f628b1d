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
  p.console().SetTitle("T");
  p.console().SetTextColor(15);
  p.console().Write("ready");
  p.console().EndLine();
  for (;;) {
    const int key = p.console().ReadKey();
    p.console().Write("key " + std::to_string(key));
    p.console().EndLine();
    if (key == 'q') p.process().Exit(0);
  }
}

void Console(PosixPlatform& p) {
  p.console().SetTitle("T");
  p.console().SetTextColor(15);
  p.console().SetBackgroundColor(4);
  p.console().Write("\xDB\xDF\xFE");
  p.console().SetTextColor(1);
  p.console().ClearToEndOfLine();
  p.console().Write("\r\a");
  p.console().EndLine();
  p.console().SetBackgroundColor(0);
  p.console().SetTextColor(14);
  p.console().SetTextColor(15);
  p.console().SetTextColor(7);
  p.console().Write("open");
  p.console().WriteErrorLine("err");
  p.process().Exit(7);
}

void Wait(PosixPlatform& p, const char* file) {
  p.process().RemoveOnInterrupt(file);
  p.console().Write("ready");
  p.console().EndLine();
  p.console().Write("progress \r");
  p.console().Write("got " + std::to_string(p.console().ReadKey()));
  p.console().EndLine();
  p.process().Exit(0);
}

void Waiting(PosixPlatform& p) {
  p.console().Write("waiting " + std::to_string(p.console().KeyWaiting()));
  p.console().EndLine();
  p.process().Exit(0);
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
  out << "waiting " << p.console().KeyWaiting() << "\n";
  out << "key " << int{p.console().ReadKey()} << "\n";
  out.close();
  p.process().Exit(0);
}

// Console output that is no terminal stays held here until a signal ends
// the process.
void Held(PosixPlatform& p) {
  p.console().Write("held text\r");
  constexpr std::string_view kReady = "ready\n";
  if (::write(STDERR_FILENO, kReady.data(), kReady.size()) < 0) p.process().Exit(3);
  for (;;) ::pause();
}

void Flood(PosixPlatform& p) {
  const std::string line(1000, 'x');
  for (;;) {
    p.console().Write(line);
    p.console().EndLine();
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
  platform.process().Exit(2);
}
