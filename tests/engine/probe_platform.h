// A test platform that counts the opens and reads of files and can make them
// fail from a chosen call on, so that a failure can strike in the middle of a
// classification (after the first read, say) or between classification and
// a script heuristic.
#pragma once

#include <cerrno>
#include <memory>
#include <string>

#include "platform/testing/test_platform.h"

namespace zorv::engine::testing {

class ProbePlatform : public platform::TestPlatform {
 public:
  using TestPlatform::TestPlatform;

  // Calls before the first failing one; -1 never fails.
  int opensBeforeFailure = -1;
  int readsBeforeFailure = -1;
  int seeksBeforeFailure = -1;
  int error = EIO;

  int opens = 0;
  int reads = 0;

  std::unique_ptr<platform::File> OpenExisting(std::string_view name, platform::Access access,
                                               platform::Share share,
                                               platform::Status* status) override {
    ++opens;
    if (Fails(opensBeforeFailure)) {
      *status = platform::Status::Error(error);
      return nullptr;
    }
    auto file = TestPlatform::OpenExisting(name, access, share, status);
    if (!file) return file;
    return std::make_unique<ProbeFile>(std::move(file), *this);
  }

 private:
  // Counts a call down; true once the count has run out.
  static bool Fails(int& callsLeft) {
    if (callsLeft == 0) return true;
    if (callsLeft > 0) --callsLeft;
    return false;
  }

  class ProbeFile : public platform::File {
   public:
    ProbeFile(std::unique_ptr<platform::File> inner, ProbePlatform& owner)
        : inner_(std::move(inner)), owner_(owner) {}
    platform::Status Read(void* buffer, std::size_t length, std::size_t* got) override {
      ++owner_.reads;
      if (Fails(owner_.readsBeforeFailure)) {
        *got = 0;
        return platform::Status::Error(owner_.error);
      }
      return inner_->Read(buffer, length, got);
    }
    platform::Status Write(const void* buffer, std::size_t length, std::size_t* written) override {
      return inner_->Write(buffer, length, written);
    }
    platform::Status Seek(std::int64_t offset) override {
      if (Fails(owner_.seeksBeforeFailure)) return platform::Status::Error(owner_.error);
      return inner_->Seek(offset);
    }
    platform::Status Size(std::int64_t* size) override { return inner_->Size(size); }
    platform::Status Close() override { return inner_->Close(); }

   private:
    std::unique_ptr<platform::File> inner_;
    ProbePlatform& owner_;
  };
};

}  // namespace zorv::engine::testing
