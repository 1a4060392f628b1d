// The process: its arguments and end, its cores and threads, the clean-up
// of an interrupt, the clock and a pause. Called from the main thread,
// but for StartThread's threads running PrepareWorkerThread.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace zorv::platform {

struct LocalTime {
  int year = 0, month = 0, day = 0;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
};

class Process {
 public:
  virtual ~Process() = default;

  // The arguments: element 0 is the full path of the running program, the
  // rest as the command line gave them, whole: a longer target is refused by
  // the walk's name limit rather than cut into a name of something else.
  virtual std::vector<std::string> Arguments() = 0;
  // Restores the console and keyboard and ends the process with `code`.
  [[noreturn]] virtual void Exit(int code) = 0;
  // Names a file that must be removed when the process is interrupted
  // (Ctrl-C or a termination signal) before the caller clears it again with
  // an empty name. The base loader's temporary file uses it.
  virtual void RemoveOnInterrupt(std::string_view name) = 0;
  // The number of processor cores this process may run on, at least 1: on
  // Linux those of its CPU affinity mask, fewer when a CPU quota of its
  // control group (cgroup v2 cpu.max, v1 cpu.cfs_quota_us over
  // cpu.cfs_period_us, rounded up) allows less; on Win32 those of the
  // process's affinity mask.
  virtual std::size_t UsableCores() = 0;
  // The most descriptors this process may hold open at once (on POSIX the
  // soft RLIMIT_NOFILE), so that a run keeps what it holds in flight within
  // it; the largest number for a backend whose system sets no such limit.
  virtual std::size_t DescriptorLimit() { return std::numeric_limits<std::size_t>::max(); }
  // Starts `body` on a thread of its own, into `*thread`, after
  // PrepareWorkerThread has run there; false when the system gives no
  // thread, and then the caller does the work itself. Every thread the
  // scanner starts besides the main one starts here, so that a test backend
  // can refuse one.
  virtual bool StartThread(std::function<void()> body, std::thread* thread) {
    try {
      *thread = std::thread([this, work = std::move(body)] {
        PrepareWorkerThread();
        work();
      });
      return true;
    } catch (const std::system_error&) {
      return false;
    }
  }
  // Runs first on every thread StartThread starts. Interrupts and
  // termination signals are handled on the main thread, which writes the
  // console they restore: a POSIX backend blocks them in the calling
  // thread; a backend without such signals does nothing.
  virtual void PrepareWorkerThread() = 0;
  // The local date and time.
  virtual LocalTime Now() = 0;
  // Waits `milliseconds`.
  virtual void Sleep(int milliseconds) = 0;
};

// A Process that forwards every call to another, for a double that changes
// only some.
class ProcessWrapper : public Process {
 public:
  explicit ProcessWrapper(Process& target) : target_(target) {}
  std::vector<std::string> Arguments() override { return target_.Arguments(); }
  [[noreturn]] void Exit(int code) override {
    target_.Exit(code);
    // The compiler does not carry [[noreturn]] through a virtual call.
    std::abort();
  }
  void RemoveOnInterrupt(std::string_view name) override { target_.RemoveOnInterrupt(name); }
  std::size_t UsableCores() override { return target_.UsableCores(); }
  std::size_t DescriptorLimit() override { return target_.DescriptorLimit(); }
  bool StartThread(std::function<void()> body, std::thread* thread) override {
    return target_.StartThread(std::move(body), thread);
  }
  void PrepareWorkerThread() override { target_.PrepareWorkerThread(); }
  LocalTime Now() override { return target_.Now(); }
  void Sleep(int milliseconds) override { target_.Sleep(milliseconds); }

 private:
  Process& target_;
};

}  // namespace zorv::platform
