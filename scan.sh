#!/usr/bin/env bash
# Builds the scanner and the shipped base, then scans a path with it.
#   ./scan.sh [PATH [OPTION WORDS...]]
# PATH defaults to the shipped samples (data/samples). The scanner reads its
# base from the current directory, so it runs inside the build folder, where
# the base is built; a relative PATH is taken relative to where you are, and
# the report ("R") is written to build/report.txt.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
target=${1:-$here/data/samples}
shift || true
case "$target" in
  /* | [A-Za-z]:* | '*' | '*:') ;;
  *) target="$PWD/$target" ;;
esac
log="$here/build/scan-build.log"
mkdir -p "$here/build"
if ! { cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=Release &&
       cmake --build "$here/build" --target zorvcl zorv_shipped_base; } >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
cd "$here/build"
exec ./zorvcl "$target" "$@"
