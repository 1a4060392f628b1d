// Host-independent rules for names and directory entries that every backend
// shares: wildcard matching and the order in which a directory's entries are
// delivered.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zorv::platform {

// True when the name holds "*" or "?".
bool HasWildcards(std::string_view name);

// Matches one name against the last component of a search pattern, without
// regard to ASCII case. "*" matches any run of characters (also none), "?"
// exactly one. As on the reference platform, a pattern ending in ".*" also
// matches the name without that extension (so "*.*" matches every name and
// "READ.*" matches "read"), and a pattern ending in "." also matches the
// names without a dot that its stem matches ("*." is every name without an
// extension, besides "." and "..").
bool MatchesWildcard(std::string_view pattern, std::string_view name);

// The order of a directory's entries: names compared upper-cased (a to z
// only) byte by byte as unsigned values, ties broken by the raw bytes.
bool EntryNameLess(std::string_view a, std::string_view b);

// For a host whose names are case sensitive (the POSIX backend, the memory
// backend's POSIX profile): `name` with the prefix it shares with one of the
// `typed` arguments spelled as typed. The walk hands names on upper-cased;
// the spelling the user typed is the first one tried when a component is
// resolved. The shared prefix (compared with the typed text upper-cased)
// ends at a component boundary ("/" or "\\"), or spans the whole typed
// argument; since upper-casing changes only letters, the result differs
// from `name` in case alone.
std::string TypedSpelling(std::string_view name, const std::vector<std::string>& typed);

}  // namespace zorv::platform
