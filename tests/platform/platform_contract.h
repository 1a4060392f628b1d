// The contract test of the platform interface: one table of cases, run
// against every backend through a small adapter that builds the backend's
// scratch tree. The memory backends are instantiated in
// platform_contract_test.cpp, the real POSIX backend (only on a POSIX host)
// in platform_contract_posix.cpp, the real Win32 backend (only on Win32) in
// platform_contract_win32.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "platform/platform.h"

namespace zorv::platform::contract {

enum class Backend { kMemoryPosix, kMemoryWin32, kHostPosix, kHostWin32 };

// A backend with a scratch tree that the test fills before each case. The
// tree is reached as drive C: through platform(); `relative` names below
// use "/" and start at that drive's root; a "\\" in them belongs to a name.
class Scratch {
 public:
  virtual ~Scratch() = default;
  [[nodiscard]] virtual Backend backend() const = 0;
  virtual Platform& platform() = 0;

  // A file with the attributes the backend's set-up can give it: the memory
  // backend and a Win32 host store them all; a POSIX host takes read-only
  // (its write permission) and shows hidden for a leading ".", whatever is
  // asked.
  virtual void AddFile(std::string_view relative, std::string_view contents,
                       std::uint32_t attributes) = 0;
  virtual void AddDirectory(std::string_view relative) = 0;
  // Declares the size of an existing file, past its contents zeros that
  // take no room (a sparse file on the host).
  virtual void SetSize(std::string_view relative, std::uint64_t size) = 0;
  virtual bool Exists(std::string_view relative) = 0;
  // Limits the size that writes may give a file to `bytes` for the rest of
  // the case, as RLIMIT_FSIZE does (a write that passes it stores what fits
  // and fails); false on a backend that cannot.
  virtual bool LimitFileSize(std::uint64_t bytes) = 0;
  virtual std::string Contents(std::string_view relative) = 0;
};

struct BackendUnderTest {
  const char* name;
  std::unique_ptr<Scratch> (*make)();
};
inline void PrintTo(const BackendUnderTest& backend, std::ostream* out) { *out << backend.name; }

// What one case gives, as text; the same on every backend unless the host
// decides, in which case each backend has its own.
struct Expected {
  Expected(const char* all) : memoryPosix(all), memoryWin32(all), hostPosix(all) {}
  Expected(const char* memoryPosixText, const char* memoryWin32Text, const char* hostPosixText)
      : memoryPosix(memoryPosixText), memoryWin32(memoryWin32Text), hostPosix(hostPosixText) {}
  std::string memoryPosix, memoryWin32, hostPosix;
};

struct ContractCase {
  const char* name;
  // Runs the case over the scratch tree and describes what happened.
  std::string (*run)(Scratch& scratch);
  Expected expected;
  // What the real Win32 backend gives where it differs from the memory
  // backend's Win32 profile (the system's error numbers, its own wildcard
  // matching, a subfolder standing for drive C:); nullptr where it does not.
  const char* hostWin32 = nullptr;

  [[nodiscard]] std::string ExpectedFor(Backend backend) const;
};
inline void PrintTo(const ContractCase& c, std::ostream* out) { *out << c.name; }

class PlatformContractTest
    : public ::testing::TestWithParam<std::tuple<BackendUnderTest, ContractCase>> {
 protected:
  void SetUp() override;

  std::unique_ptr<Scratch> scratch_;
};

// The table of cases, for the instantiations.
const std::vector<ContractCase>& ContractCases();

// "MemoryPosix_StarDotStarMatchesEveryName" and the like.
std::string ContractCaseName(
    const ::testing::TestParamInfo<std::tuple<BackendUnderTest, ContractCase>>& info);

}  // namespace zorv::platform::contract
