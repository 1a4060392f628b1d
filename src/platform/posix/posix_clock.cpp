/*
 * Reads the wall clock as local calendar fields down to the millisecond, and pauses the calling
 * thread.
 */
#include "platform/posix/posix_clock.h"

#include <cerrno>
#include <ctime>

namespace zorv::platform {

LocalTime PosixLocalTime() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  ::localtime_r(&now.tv_sec, &local);
  return LocalTime{local.tm_year + 1900, local.tm_mon + 1,  local.tm_mday,
                   local.tm_hour,        local.tm_min,      local.tm_sec,
                   static_cast<int>(now.tv_nsec / 1000000)};
}

void PosixSleep(int milliseconds) {
  if (milliseconds <= 0) return;
  // 1500 ms gives 1 s and 500000000 ns; an interrupted sleep leaves its rest in `left`, so the
  // loop never starts over.
  timespec left{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace zorv::platform
