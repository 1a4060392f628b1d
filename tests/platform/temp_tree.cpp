/*
 * Builds a throwaway directory tree on the real file system and fills it with files, directories,
 * symbolic links, FIFOs and socket nodes. The constructor makes the root, the methods turn a
 * relative name into a host path through Path, and the destructor deletes the tree. File does not
 * make missing parents, so Dir has to come first. A failed system call in a setup method throws
 * through Check.
 */
#include "temp_tree.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace zorv::platform::testing {

namespace {

void Check(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error(what + ": " + std::to_string(errno));
}

}  // namespace

TempTree::TempTree() {
  // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and pattern
  // holds the final name afterwards.
  std::string pattern = (std::filesystem::temp_directory_path() / "zorv-platform-XXXXXX").string();
  Check(::mkdtemp(pattern.data()) != nullptr, "mkdtemp");
  root_ = pattern;
}

TempTree::~TempTree() {
  // The error_code overload reports failure without throwing; an exception leaving a destructor
  // would end the process.
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

std::string TempTree::Path(std::string_view relative) const { return root_ + "/" + std::string(relative); }

void TempTree::File(std::string_view relative, std::string_view content, mode_t mode) {
  const std::string path = Path(relative);
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    Check(out.good(), "write " + path);
  }
  // The umask can strip bits when the file is created, so chmod sets the exact mode: 0666 under
  // umask 022 would otherwise stay 0644.
  Check(::chmod(path.c_str(), mode) == 0, "chmod " + path);
}

void TempTree::Dir(std::string_view relative) {
  std::filesystem::create_directories(Path(relative));
}

void TempTree::Link(std::string_view relative, const std::string& target) {
  Check(::symlink(target.c_str(), Path(relative).c_str()) == 0, "symlink");
}

void TempTree::Fifo(std::string_view relative) {
  Check(::mkfifo(Path(relative).c_str(), 0644) == 0, "mkfifo");
}

void TempTree::Socket(std::string_view relative) {
  const std::string path = Path(relative);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The strict comparison leaves one byte of the zeroed array as terminator, because copy adds
  // none.
  Check(path.size() < sizeof address.sun_path, "socket path too long");
  path.copy(address.sun_path, path.size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  Check(fd >= 0, "socket");
  // bind creates the node, which outlives the descriptor. The result is kept so that close runs
  // before Check can throw.
  const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  ::close(fd);
  Check(bound == 0, "bind");
}

bool TempTree::Exists(std::string_view relative) const {
  // lstat examines the link itself, so a dangling link still exists.
  struct stat st {};
  return ::lstat(Path(relative).c_str(), &st) == 0;
}

std::string TempTree::Read(std::string_view relative) const {
  std::ifstream in(Path(relative), std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

mode_t TempTree::Mode(std::string_view relative) const {
  struct stat st {};
  Check(::lstat(Path(relative).c_str(), &st) == 0, "lstat");
  // The mask drops the file type and keeps the permission, setuid, setgid and sticky bits.
  return st.st_mode & 07777;
}

std::vector<DirEntry> Collect(std::unique_ptr<DirSearch> search) {
  std::vector<DirEntry> entries;
  DirEntry entry;
  while (search != nullptr && search->Next(&entry)) entries.push_back(entry);
  return entries;
}

std::vector<std::string> Names(const std::vector<DirEntry>& entries) {
  std::vector<std::string> names;
  for (const DirEntry& e : entries) names.push_back(e.name);
  return names;
}

}  // namespace zorv::platform::testing
