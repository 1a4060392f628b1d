// A program whose heap allocations are known, for the allocation counter's
// test: "allocation_probe THREADS ROUNDS" makes THREADS threads that each
// allocate and free, ROUNDS times, one block through every entry point the
// counter stands in for (and both forms of operator new), then prints how
// many allocations that made.
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kAllocationsPerRound = 7;

// Keeps the compiler from removing an allocation whose block is unused.
void Escape(const void* block) { asm volatile("" : : "g"(block) : "memory"); }

void AllocateRounds(int rounds) {
  for (int i = 0; i < rounds; ++i) {
    void* blocks[] = {std::malloc(24), std::calloc(3, 8), std::realloc(nullptr, 40),
                      std::aligned_alloc(64, 64), nullptr};
    if (::posix_memalign(&blocks[4], 32, 48) != 0) blocks[4] = nullptr;
    int* single = new int(i);
    int* array = new int[5];
    Escape(single);
    Escape(array);
    for (void* block : blocks) {
      Escape(block);
      std::free(block);
    }
    delete single;
    delete[] array;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const int threads = std::stoi(argv[1]);
  const int rounds = std::stoi(argv[2]);
  std::vector<std::thread> pool;
  pool.reserve(static_cast<std::size_t>(threads));
  for (int t = 0; t < threads; ++t) pool.emplace_back(AllocateRounds, rounds);
  for (std::thread& thread : pool) thread.join();
  std::cout << threads * rounds * kAllocationsPerRound << "\n";
  return 0;
}
