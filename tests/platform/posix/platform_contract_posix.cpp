// The contract's cases on the real POSIX backend: the host file code over a
// temporary folder that stands for drive C:, through TestPlatform.
#include <csignal>
#include <filesystem>

#include <sys/resource.h>

#include "platform/testing/test_platform.h"
#include "../platform_contract.h"
#include "temp_tree.h"

namespace zorv::platform::contract {
namespace {

class HostScratch : public Scratch {
 public:
  HostScratch() { ::getrlimit(RLIMIT_FSIZE, &fileSizeLimit_); }
  // The limit of a case and the disposition of SIGXFSZ end with it.
  ~HostScratch() override {
    ::setrlimit(RLIMIT_FSIZE, &fileSizeLimit_);
    if (limited_) std::signal(SIGXFSZ, SIG_DFL);
  }
  [[nodiscard]] Backend backend() const override { return Backend::kHostPosix; }
  Platform& platform() override { return platform_; }
  void AddFile(std::string_view relative, std::string_view contents,
               std::uint32_t attributes) override {
    tree_.File(relative, contents, (attributes & kAttrReadOnly) != 0 ? 0444 : 0644);
  }
  void AddDirectory(std::string_view relative) override { tree_.MakeDir(relative); }
  void SetSize(std::string_view relative, std::uint64_t size) override {
    std::filesystem::resize_file(tree_ / relative, size);  // sparse: no blocks for the zeros
  }
  bool Exists(std::string_view relative) override { return tree_.Exists(relative); }
  // With SIGXFSZ ignored a write past the limit is short, then fails with
  // EFBIG, instead of ending the process.
  bool LimitFileSize(std::uint64_t bytes) override {
    std::signal(SIGXFSZ, SIG_IGN);
    limited_ = true;
    const rlimit limit{bytes, fileSizeLimit_.rlim_max};
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  std::string Contents(std::string_view relative) override { return tree_.Read(relative); }

 private:
  testing::TempTree tree_;
  TestPlatform platform_{tree_.path()};
  rlimit fileSizeLimit_{};
  bool limited_ = false;
};

const BackendUnderTest kHostBackends[] = {
    {"HostPosix", [] { return std::unique_ptr<Scratch>(new HostScratch); }},
};

INSTANTIATE_TEST_SUITE_P(Host, PlatformContractTest,
                         ::testing::Combine(::testing::ValuesIn(kHostBackends),
                                            ::testing::ValuesIn(ContractCases())),
                         ContractCaseName);

}  // namespace
}  // namespace zorv::platform::contract
