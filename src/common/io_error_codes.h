// Run-time error numbers of transfers that moved fewer bytes than required.
// The system's own error numbers cover failed operations; these two cover a
// read or a write that succeeded but came up short, and every layer that
// ends a run with a run-time I/O error reports them alike.
#pragma once

namespace zorv::common {

inline constexpr int kShortRead = 100;
inline constexpr int kShortWrite = 101;

}  // namespace zorv::common
