#!/usr/bin/env bash
# Cross-builds the project for 32-bit Windows and runs its tests under wine.
#   ./run-win32-tests.sh [BUILD_DIR] [extra cmake arguments...]
# BUILD_DIR defaults to "build-w32". Needs the mingw-w64 -posix compilers and
# wine (g++-mingw-w64-i686-posix, wine, wine32:i386). CTEST_ARGS may add
# ctest arguments.
#
# The wine prefix is BUILD_DIR/wineprefix, made on the first run. Its drives
# are C: and the work drive (ZORV_WINE_DRIVE), the folder that holds the
# source and build folders; the host's root is no drive. One persistent
# wineserver serves the whole build and test run, since the build itself
# runs wine (test discovery, the shipped base), and it is stopped at the
# end. Every wine start-up process gets no pipe of ours: wine's helper
# processes would keep it open for as long as the server lives.
set -euo pipefail
cd "$(dirname "$0")"
build=${1:-build-w32}
shift || true
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/i686-w64-mingw32.cmake "$@" >/dev/null

cached() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
drive=$(cached ZORV_WINE_DRIVE | tr 'A-Z' 'a-z')
export WINEDEBUG=-all WINEPREFIX="$(cd "$build" && pwd)/wineprefix"

wineserver -k >/dev/null 2>&1 || true
if [ ! -d "$WINEPREFIX/drive_c" ]; then
  wineboot -i </dev/null >/dev/null 2>&1
fi
wineserver -w
# The drives are read when the server's services start: set them first.
find "$WINEPREFIX/dosdevices" -mindepth 1 -maxdepth 1 -name '?:' ! -name c: -delete
ln -s "$(cached ZORV_WINE_DRIVE_ROOT)" "$WINEPREFIX/dosdevices/$drive:"
wineserver -p
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
wine cmd /c exit 0 </dev/null >/dev/null 2>&1

cmake --build "$build" -j4
ctest --test-dir "$build" --output-on-failure -j4 ${CTEST_ARGS:-} </dev/null
