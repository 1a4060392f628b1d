// What the host's file-system types (statfs f_type) mean to the scanner: the
// drive category each one shows, and which ones hold no stored data.
#pragma once

namespace zorv::platform {

// Indexes into the scanner's drive type names.
inline constexpr int kDriveFat = 1;
inline constexpr int kDriveHpfs = 2;
inline constexpr int kDriveInvalid = 3;
inline constexpr int kDriveCdRom = 5;
inline constexpr int kDriveNetwork = 6;
inline constexpr int kDriveNtfs = 7;
inline constexpr int kDriveUnknown = 8;
inline constexpr int kDriveLinuxExt2 = 10;

// The drive category of a file-system type; kDriveUnknown for the rest.
int DriveCategoryOfFileSystem(unsigned long fsType);

// True for pseudo file systems (proc, sysfs, devpts, cgroup, debugfs, ...),
// whose files are views of the kernel rather than stored data: reading them
// may block or never end, so a search delivers no entries from them.
bool IsPseudoFileSystem(unsigned long fsType);

// The category of the file system that holds `hostPath`; kDriveInvalid when
// it cannot be asked.
int DriveCategoryOfPath(const char* hostPath);

// True when `fd` lies on a pseudo file system.
bool OnPseudoFileSystem(int fd);

}  // namespace zorv::platform
