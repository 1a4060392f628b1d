// The main function of the Win32 build's test programs, in place of
// GoogleTest's own: it runs the tests as that one does, and then ends the
// process's other threads one by one, each waited for, before the process
// ends.
//
// GoogleTest keeps, for each thread that used its per-thread state, a
// thread that waits for that thread's end. Under wine 8 a process that ends
// while another of its threads waits now and then dies of SIGSEGV in wine's
// own signal handling (a few runs in a thousand under a loaded machine),
// after every test has passed; a process whose other threads ended first
// does not. No test starts threads of its own, and a waiting thread holds
// no lock, so ending it changes nothing else.
#include <windows.h>

#include <tlhelp32.h>

#include <gtest/gtest.h>

namespace {

void EndOtherThreads() {
  const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return;
  const DWORD process = ::GetCurrentProcessId();
  const DWORD self = ::GetCurrentThreadId();
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = ::Thread32First(snapshot, &entry); more;
       more = ::Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID != process || entry.th32ThreadID == self) continue;
    const HANDLE thread = ::OpenThread(THREAD_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ThreadID);
    if (thread == nullptr) continue;
    if (::TerminateThread(thread, 0)) ::WaitForSingleObject(thread, INFINITE);
    ::CloseHandle(thread);
  }
  ::CloseHandle(snapshot);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  EndOtherThreads();
  return result;
}
