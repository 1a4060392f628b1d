#include "base/base_file_decoder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/base_file_layout.h"
#include "base/lzhuf_codec.h"
#include "common/io_error_codes.h"
#include "common/little_endian.h"

namespace zorv::base {
namespace {

using platform::Access;
using platform::Share;
using platform::Status;

constexpr std::size_t kReadBlockSize = 4096;
// The decoded bytes go to the target in blocks this large, so that writing
// a base of 100 MB takes a hundred calls, not 25,000.
constexpr std::size_t kWriteBlockSize = std::size_t{1} << 20;

// Refills its buffer from the source whenever the decoder asks for a block
// and shows a "." for every refill, also for the ones that find the end of
// the file. The first read failure is kept for the end of the decoding.
class FileCodecReader final : public CodecReader {
 public:
  FileCodecReader(platform::Platform& p, platform::File& source) : platform_(p), source_(source) {}

  std::span<const std::uint8_t> NextBlock() override {
    std::size_t got = 0;
    const Status status = source_.Read(buffer_.data(), buffer_.size(), &got);
    if (!status.ok()) {
      if (failure_ == 0) failure_ = status.code;
      got = 0;
    }
    platform_.console().Write(".");
    return std::span(buffer_).first(got);
  }

  [[nodiscard]] int failure() const { return failure_; }

 private:
  platform::Platform& platform_;
  platform::File& source_;
  std::array<std::uint8_t, kReadBlockSize> buffer_{};
  int failure_ = 0;
};

// Writes whole blocks of kWriteBlockSize to the target, the rest on
// Flush(). The first write failure is kept for the end of the decoding.
class FileCodecWriter final : public CodecWriter {
 public:
  explicit FileCodecWriter(platform::File& target) : target_(target) {
    buffer_.reserve(kWriteBlockSize);
  }

  void Write(std::span<const std::uint8_t> bytes) override {
    while (!bytes.empty()) {
      const std::size_t take = std::min(bytes.size(), kWriteBlockSize - buffer_.size());
      buffer_.insert(buffer_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(take));
      bytes = bytes.subspan(take);
      if (buffer_.size() == kWriteBlockSize) Flush();
    }
  }

  void Flush() override {
    if (buffer_.empty()) return;
    std::size_t written = 0;
    const Status status = target_.Write(buffer_.data(), buffer_.size(), &written);
    if (failure_ == 0) {
      if (!status.ok()) {
        failure_ = status.code;
      } else if (written < buffer_.size()) {
        failure_ = common::kShortWrite;
      }
    }
    buffer_.clear();
  }

  [[nodiscard]] int failure() const { return failure_; }

 private:
  platform::File& target_;
  std::vector<std::uint8_t> buffer_;
  int failure_ = 0;
};

// The target while it is being written: on every failure it is closed and
// removed before the failure is returned, so no partial result stays behind.
class DecodeTarget {
 public:
  DecodeTarget(platform::Platform& p, BaseLoadServices& services, std::string_view name)
      : platform_(p), services_(services), name_(name) {}

  // Removes an old entry of the name and creates the file afresh; false with
  // the reason in `*status` when the create fails. Whether the removal
  // worked does not matter here: an entry that stays makes the create fail.
  bool Create(Status* status) {
    static_cast<void>(platform_.files().RemoveEntry(name_));
    file_ = platform_.files().CreateNew(name_, status);
    return file_ != nullptr;
  }

  platform::File& file() { return *file_; }

  // Hands the open file over to the caller, who closes and removes it.
  std::unique_ptr<platform::File> Release() { return std::move(file_); }

  // Closes the file (its errors no longer matter) and deletes it.
  void Remove() {
    file_.reset();
    services_.DeleteFileForced(name_);
  }

  BaseLoadFailure Fail(int code, std::string_view operation, std::string_view name) {
    Remove();
    return BaseLoadFailure::IoError(code, operation, name);
  }

 private:
  platform::Platform& platform_;
  BaseLoadServices& services_;
  std::string_view name_;
  std::unique_ptr<platform::File> file_;
};

}  // namespace

std::optional<BaseLoadFailure> DecodeBaseFile(platform::Platform& platform,
                                              BaseLoadServices& services,
                                              std::string_view sourceName,
                                              std::string_view targetName,
                                              std::unique_ptr<platform::File>* decoded) {
  Status status;
  auto source = platform.files().OpenExisting(sourceName, Access::kRead, Share::kReadWrite, &status);
  if (!source) return BaseLoadFailure::IoError(status.code, "open", sourceName);
  status = source->Seek(kDecodedLengthOffset);
  if (!status.ok()) return BaseLoadFailure::IoError(status.code, "seek", sourceName);

  DecodeTarget target(platform, services, targetName);
  if (!target.Create(&status)) return BaseLoadFailure::IoError(status.code, "create", targetName);
  std::array<std::uint8_t, kDecodedLengthSize> lengthBytes{};
  std::size_t got = 0;
  status = source->Read(lengthBytes.data(), lengthBytes.size(), &got);
  if (!status.ok()) return target.Fail(status.code, "read", sourceName);
  if (got < lengthBytes.size()) return target.Fail(common::kShortRead, "read", sourceName);

  FileCodecReader reader(platform, *source);
  FileCodecWriter writer(target.file());
  const LzhufOutcome outcome = LzhufDecode(common::Le32Signed(lengthBytes.data()), reader, writer);
  writer.Flush();

  const Status sourceClosed = source->Close();
  if (reader.failure() != 0) return target.Fail(reader.failure(), "read", sourceName);
  if (!sourceClosed.ok()) return target.Fail(sourceClosed.code, "close", sourceName);
  if (writer.failure() != 0) return target.Fail(writer.failure(), "write", targetName);
  if (outcome == LzhufOutcome::kStreamTooShort) {
    target.Remove();
    return BaseLoadFailure::Corrupted();
  }
  *decoded = target.Release();
  return std::nullopt;
}

}  // namespace zorv::base
