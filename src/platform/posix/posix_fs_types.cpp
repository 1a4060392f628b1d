#include "platform/posix/posix_fs_types.h"

#include <algorithm>
#include <iterator>

#include <sys/statfs.h>

namespace zorv::platform {

namespace {

struct FileSystemCategory {
  unsigned long magic;
  DriveCategory category;
};

// Magic numbers as the Linux kernel's statfs reports them.
constexpr FileSystemCategory kCategories[] = {
    {0xEF53, DriveCategory::kLinuxExt2},  // ext2, ext3, ext4
    {0x4D44, DriveCategory::kFat},        // msdos, vfat
    {0x2011BAB0, DriveCategory::kFat},    // exfat
    {0x5346544E, DriveCategory::kNtfs},   // ntfs
    {0x7366746E, DriveCategory::kNtfs},   // ntfs3
    {0x9660, DriveCategory::kCdRom},      // iso9660
    {0x15013346, DriveCategory::kCdRom},  // udf
    {0x6969, DriveCategory::kNetwork},    // nfs
    {0xFF534D42, DriveCategory::kNetwork},// cifs
    {0xFE534D42, DriveCategory::kNetwork},// smb2
    {0x517B, DriveCategory::kNetwork},    // smb
    {0xF995E849, DriveCategory::kHpfs},   // hpfs
};

constexpr unsigned long kPseudoFileSystems[] = {
    0x9FA0,      // proc
    0x62656572,  // sysfs
    0x1CD1,      // devpts
    0x27E0EB,    // cgroup
    0x63677270,  // cgroup2
    0x64626720,  // debugfs
    0x74726163,  // tracefs
    0x73636673,  // securityfs
    0xCAFE4A11,  // bpf
    0x6165676C,  // pstore
    0x62656570,  // configfs
    0xF97CFF8C,  // selinuxfs
    0x43415D53,  // smackfs
    0xDE5E81E4,  // efivarfs
    0x65735543,  // fusectl
    0x19800202,  // mqueue
    0x42494E4D,  // binfmt_misc
    0x6E736673,  // nsfs
    0x67596969,  // rpc_pipefs
};

}  // namespace

DriveCategory DriveCategoryOfFileSystem(unsigned long fsType) {
  const auto* found = std::find_if(std::begin(kCategories), std::end(kCategories),
                                   [&](const FileSystemCategory& c) { return c.magic == fsType; });
  return found != std::end(kCategories) ? found->category : DriveCategory::kUnknown;
}

bool IsPseudoFileSystem(unsigned long fsType) {
  return std::find(std::begin(kPseudoFileSystems), std::end(kPseudoFileSystems), fsType) !=
         std::end(kPseudoFileSystems);
}

DriveCategory DriveCategoryOfPath(const char* hostPath) {
  struct statfs fs {};
  if (::statfs(hostPath, &fs) != 0) return DriveCategory::kInvalid;
  return DriveCategoryOfFileSystem(static_cast<unsigned long>(fs.f_type));
}

bool OnPseudoFileSystem(int fd) {
  struct statfs fs {};
  return ::fstatfs(fd, &fs) == 0 && IsPseudoFileSystem(static_cast<unsigned long>(fs.f_type));
}

}  // namespace zorv::platform
