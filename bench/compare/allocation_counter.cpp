// A library loaded into a measured program with LD_PRELOAD that counts its
// heap allocations without changing it: it stands in for malloc and its
// relatives, counts each call and hands it to the C library's own
// allocator. operator new and the C library's own functions allocate through
// malloc, so they are counted too. At exit it writes its counts to the file
// that the environment names (see allocation_count.h).
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "compare/allocation_count.h"

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* old, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* block);
}

namespace {

std::atomic<std::uint64_t> allocations{0};
std::atomic<std::uint64_t> frees{0};

void CountAllocation() { allocations.fetch_add(1, std::memory_order_relaxed); }

// Decimal digits of `value` at the end of `buffer`; returns where they begin.
char* Digits(std::uint64_t value, char* end) {
  do {
    *--end = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  return end;
}

void Append(char*& out, const char* text) {
  while (*text != '\0') *out++ = *text++;
}

// Written without the heap, which is being counted.
__attribute__((destructor)) void WriteCounts() {
  const char* path = std::getenv(zorv::bench::kAllocationCountFileVariable);
  if (path == nullptr) return;
  char line[96];
  char number[24];
  char* out = line;
  Append(out, zorv::bench::kAllocationsWord);
  char* end = number + sizeof number - 1;
  *end = '\0';
  Append(out, Digits(allocations.load(), end));
  Append(out, zorv::bench::kFreesWord);
  Append(out, Digits(frees.load(), end));
  Append(out, "\n");
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  (void)!::write(fd, line, static_cast<std::size_t>(out - line));
  ::close(fd);
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) noexcept {
  CountAllocation();
  return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) noexcept {
  CountAllocation();
  return __libc_calloc(count, size);
}

void* realloc(void* old, std::size_t size) noexcept {
  CountAllocation();
  return __libc_realloc(old, size);
}

void free(void* block) noexcept {
  if (block != nullptr) frees.fetch_add(1, std::memory_order_relaxed);
  __libc_free(block);
}

void* memalign(std::size_t alignment, std::size_t size) noexcept {
  CountAllocation();
  return __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
  CountAllocation();
  return __libc_memalign(alignment, size);
}

int posix_memalign(void** block, std::size_t alignment, std::size_t size) noexcept {
  if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
  CountAllocation();
  void* p = __libc_memalign(alignment, size);
  if (p == nullptr) return ENOMEM;
  *block = p;
  return 0;
}

}  // extern "C"
