/*
 * Moves whole files between disk and memory and builds the paths around them. Failures come back
 * as false plus a message with the path, and stream failures add the system's reason from errno.
 * Writing makes three passes over one list: folders, then partial files, then renames, so no
 * rename starts before the last partial file is closed.
 */
#include "tools/tool_files.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace zorv::tools {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPartialSuffix = ".partial";

// Reads errno, so call it right after the failed operation; callers zero errno first to keep an
// older error out of the message.
std::string Failure(const std::string& what, const std::string& path) {
  return "cannot " + what + " " + path + ": " + std::strerror(errno);
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>* bytes, std::string* error) {
  std::error_code ec;
  // On some systems a directory opens as a stream and fails only on reading, so it is refused
  // first.
  if (fs::is_directory(path, ec)) {
    *error = "cannot read " + path + ": it is a directory";
    return false;
  }
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = Failure("open", path);
    return false;
  }
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    *error = Failure("read", path);
    return false;
  }
  return true;
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

std::string SiblingPath(const std::string& path, const std::string& name) {
  return (fs::path(path).parent_path() / name).string();
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  return (fs::path(folder) / name).string();
}

bool WriteFilesTogether(const std::vector<PendingFile>& files, std::string* error) {
  for (const PendingFile& f : files) {
    std::error_code ec;
    const fs::path folder = fs::path(f.path).parent_path();
    // create_directories also returns false when the folder already exists, so only a set ec
    // counts as failure.
    if (!folder.empty() && !fs::create_directories(folder, ec) && ec) {
      *error = "cannot create the folder " + folder.string() + ": " + ec.message();
      return false;
    }
  }
  std::vector<std::string> written;
  auto discard = [&written] {
    std::error_code ec;
    for (const std::string& p : written) fs::remove(p, ec);
  };
  for (const PendingFile& f : files) {
    const std::string partial = f.path + kPartialSuffix;
    errno = 0;
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    // Only partial files that were opened are listed, so discard leaves the others alone.
    if (out) written.push_back(partial);
    if (out) out.write(reinterpret_cast<const char*>(f.bytes.data()),
                       static_cast<std::streamsize>(f.bytes.size()));
    // Closing flushes the buffer, so a full disk may show only here; the stream is therefore
    // tested afterwards.
    if (out) out.close();
    if (!out) {
      *error = Failure("write", partial);
      discard();
      return false;
    }
  }
  for (const PendingFile& f : files) {
    std::error_code ec;
    fs::rename(f.path + kPartialSuffix, f.path, ec);
    if (ec) {
      *error = "cannot rename into " + f.path + ": " + ec.message();
      discard();
      return false;
    }
  }
  return true;
}

}  // namespace zorv::tools
