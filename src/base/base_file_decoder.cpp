#include "base/base_file_decoder.h"

#include <array>
#include <cstdint>
#include <memory>

#include "app/run_services.h"
#include "base/base_file_layout.h"
#include "base/lzhuf_codec.h"

namespace zorv::base {
namespace {

using platform::Access;
using platform::Share;
using platform::Status;

constexpr std::size_t kBufferSize = 4096;

// Refills its buffer from the source when it runs dry and shows a "." for
// every refill, also for the ones that find the end of the file. The first
// read failure is kept for the end of the decoding.
class FileCodecReader final : public CodecReader {
 public:
  FileCodecReader(platform::Platform& p, platform::File& source) : platform_(p), source_(source) {}

  int ReadByte() override {
    if (next_ == filled_) {
      std::size_t got = 0;
      const Status status = source_.Read(buffer_.data(), buffer_.size(), &got);
      if (!status.ok()) {
        if (failure_ == 0) failure_ = status.code;
        got = 0;
      }
      platform_.Write(".");
      filled_ = got;
      next_ = 0;
      if (got == 0) return kEndOfInput;
    }
    return buffer_[next_++];
  }

  [[nodiscard]] int failure() const { return failure_; }

 private:
  platform::Platform& platform_;
  platform::File& source_;
  std::array<std::uint8_t, kBufferSize> buffer_{};
  std::size_t filled_ = 0;
  std::size_t next_ = 0;
  int failure_ = 0;
};

// Writes whole 4096-byte blocks to the target, the rest on Flush(). The first
// write failure is kept for the end of the decoding.
class FileCodecWriter final : public CodecWriter {
 public:
  explicit FileCodecWriter(platform::File& target) : target_(target) {}

  void WriteByte(std::uint8_t byte) override {
    if (filled_ == buffer_.size()) Flush();
    buffer_[filled_++] = byte;
  }

  void Flush() override {
    if (filled_ == 0) return;
    std::size_t written = 0;
    const Status status = target_.Write(buffer_.data(), filled_, &written);
    if (failure_ == 0) {
      if (!status.ok()) {
        failure_ = status.code;
      } else if (written < filled_) {
        failure_ = app::kShortWrite;
      }
    }
    filled_ = 0;
  }

  [[nodiscard]] int failure() const { return failure_; }

 private:
  platform::File& target_;
  std::array<std::uint8_t, kBufferSize> buffer_{};
  std::size_t filled_ = 0;
  int failure_ = 0;
};

// The target while it is being written: on every failure it is closed and
// removed before the run ends, so no partial result stays behind.
class DecodeTarget {
 public:
  DecodeTarget(app::RunContext& run, std::string_view name) : run_(run), name_(name) {
    app::DeleteFileForced(run, name, 0);
    Status status;
    file_ = run.platform.CreateNew(name, &status);
    if (!file_) app::RuntimeError(run, status.code, "create", name);
  }

  platform::File& file() { return *file_; }

  Status Close() {
    const Status status = file_->Close();
    file_.reset();
    return status;
  }

  void Remove() {
    if (file_) Close();
    app::DeleteFileForced(run_, name_, 0);
  }

  [[noreturn]] void Fail(int code, std::string_view operation, std::string_view name) {
    Remove();
    app::RuntimeError(run_, code, operation, name);
  }

 private:
  app::RunContext& run_;
  std::string_view name_;
  std::unique_ptr<platform::File> file_;
};

std::int32_t DecodedLength(const std::array<std::uint8_t, kDecodedLengthSize>& b) {
  const std::uint32_t v = std::uint32_t{b[0]} | (std::uint32_t{b[1]} << 8) |
                          (std::uint32_t{b[2]} << 16) | (std::uint32_t{b[3]} << 24);
  return static_cast<std::int32_t>(v);
}

}  // namespace

BaseFileOutcome DecodeBaseFile(app::RunContext& run, std::string_view sourceName,
                               std::string_view targetName) {
  Status status;
  auto source = run.platform.OpenExisting(sourceName, Access::kRead, Share::kReadWrite, &status);
  if (!source) app::RuntimeError(run, status.code, "open", sourceName);
  status = source->Seek(kDecodedLengthOffset);
  if (!status.ok()) app::RuntimeError(run, status.code, "seek", sourceName);

  DecodeTarget target(run, targetName);
  std::array<std::uint8_t, kDecodedLengthSize> lengthBytes{};
  std::size_t got = 0;
  status = source->Read(lengthBytes.data(), lengthBytes.size(), &got);
  if (!status.ok()) target.Fail(status.code, "read", sourceName);
  if (got < lengthBytes.size()) target.Fail(app::kShortRead, "read", sourceName);

  FileCodecReader reader(run.platform, *source);
  FileCodecWriter writer(target.file());
  const LzhufOutcome outcome = LzhufDecode(DecodedLength(lengthBytes), reader, writer);
  writer.Flush();

  const Status sourceClosed = source->Close();
  const Status targetClosed = target.Close();
  if (reader.failure() != 0) target.Fail(reader.failure(), "read", sourceName);
  if (!sourceClosed.ok()) target.Fail(sourceClosed.code, "close", sourceName);
  if (writer.failure() != 0) target.Fail(writer.failure(), "write", targetName);
  if (!targetClosed.ok()) target.Fail(targetClosed.code, "close", targetName);
  if (outcome == LzhufOutcome::kStreamTooShort) {
    target.Remove();
    return BaseFileOutcome::kStreamTooShort;
  }
  return BaseFileOutcome::kDecoded;
}

}  // namespace zorv::base
