#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "test_support.h"

namespace fs = std::filesystem;

namespace zorv::testing {
namespace {

// ZORV_TEST_TMPDIR first: a test can put its folders somewhere without
// changing TMPDIR for the programs it starts (wine finds its running server
// through TMPDIR).
std::string TempRoot() {
  for (const char* variable : {"ZORV_TEST_TMPDIR", "TMPDIR"}) {
    const char* tmp = std::getenv(variable);
    if (tmp != nullptr && *tmp != '\0') return tmp;
  }
  return "/tmp";
}

// Removes `path` and all below it without following links; directories get
// their owner permissions back first so that their entries can be listed
// and removed.
void RemoveTree(const fs::path& path) {
  std::error_code ignored;
  const fs::file_status status = fs::symlink_status(path, ignored);
  if (fs::is_directory(status)) {
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (const auto& entry : fs::directory_iterator(path, ignored)) RemoveTree(entry.path());
  }
  fs::remove(path, ignored);
}

}  // namespace

TempFolder::TempFolder() {
  std::string pattern = TempRoot() + "/zorv-test-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = fs::canonical(pattern).string();
}

TempFolder::~TempFolder() { RemoveTree(path_); }

std::string TempFolder::operator/(std::string_view relative) const {
  return relative.empty() ? path_ : path_ + "/" + std::string(relative);
}

std::string TempFolder::Write(std::string_view relative, std::string_view content) const {
  const fs::path target = *this / relative;
  fs::create_directories(target.parent_path());
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) ADD_FAILURE() << "cannot write " << target;
  return target.string();
}

std::string TempFolder::MakeDir(std::string_view relative) const {
  const std::string target = *this / relative;
  fs::create_directories(target);
  return target;
}

std::string TempFolder::Read(std::string_view relative) const {
  std::ifstream in(*this / relative, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "cannot read " << (*this / relative);
    return "";
  }
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

bool TempFolder::Exists(std::string_view relative) const {
  std::error_code ignored;
  return fs::exists(fs::symlink_status(*this / relative, ignored));
}

void TempFolder::SetMode(std::string_view relative, unsigned mode) const {
  if (::chmod((*this / relative).c_str(), mode) != 0) {
    ADD_FAILURE() << "cannot chmod " << (*this / relative);
  }
}

}  // namespace zorv::testing
