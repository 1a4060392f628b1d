// The contract's cases on the real POSIX backend: the host file code over a
// temporary folder that stands for drive C:, through TestPlatform.
#include <filesystem>

#include "platform/testing/test_platform.h"
#include "../platform_contract.h"
#include "temp_tree.h"

namespace zorv::platform::contract {
namespace {

class HostScratch : public Scratch {
 public:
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
  std::string Contents(std::string_view relative) override { return tree_.Read(relative); }

 private:
  testing::TempTree tree_;
  TestPlatform platform_{tree_.path()};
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
