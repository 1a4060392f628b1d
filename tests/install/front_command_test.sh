#!/bin/sh
# The installed front command "zorv": installed into a scratch prefix (with
# a blank in its path), run from another folder with a scratch HOME; it must
# find the installed base, keep its per-user folder a mirror of exactly the
# installed base, make only a relative target absolute, take its arguments
# as data, and hold its lock for the whole run.
#   front_command_test.sh BUILD_DIR SOURCE_DIR
set -eu
build=$1
source=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/zorv front.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
. "$(dirname "$0")/checks.sh"
holds() { grep -q -F -- "$2" "$1"; }
lacks() { ! grep -q -i -F -- "$2" "$1"; }
exit_code() { [ "$(cat "$1.rc")" = "$2" ]; }

prefix="$scratch/pre fix"
cmake --install "$build" --prefix "$prefix" >/dev/null
zorv=$prefix/bin/zorv
installed=$prefix/share/zorv
odd='odd $(touch pwned) `touch pwned` name'
mkdir -p "$scratch/home" "$scratch/work/samples" "$scratch/work/$odd"
# "e" and a line end: no option word, so a relative path.
e_line=$(printf 'e\n.')
e_line=${e_line%.}
for folder in samples "$odd" e -Ok "$e_line"; do
  mkdir -p "$scratch/work/$folder"
  cp "$source/data/samples/eicar.com" "$scratch/work/$folder/"
done
export HOME="$scratch/home"
unset XDG_DATA_HOME
mirror=$HOME/.local/share/zorv
infected='/samples/eicar.com : infected EICAR-Test-File'
# run_from COMMAND OUT ARGS...: COMMAND from the work folder, no input;
# output in OUT, exit code in OUT.rc.
run_from() {
  command=$1
  out=$2
  shift 2
  (cd "$scratch/work" && { "$command" "$@" </dev/null >"$out" 2>&1 || echo $? >"$out.rc"; }
   [ -f "$out.rc" ] || echo 0 >"$out.rc")
}
run() { run_from "$zorv" "$@"; }

# A relative target from another folder, with the installed base.
run "$scratch/relative.out" samples /r
check "relative target found with the installed base" holds "$scratch/relative.out" "$scratch/work$infected"
check "base loaded" lacks "$scratch/relative.out" "Base not load"
check "exit code 0" exit_code "$scratch/relative.out" 0
check "report in the per-user folder" holds "$mirror/report.txt" "$infected"
check "no report in the work folder" [ ! -e "$scratch/work/report.txt" ]
check "mirror holds the installed base" cmp -s "$mirror/zorv.avb" "$installed/zorv.avb"
check "mirror holds the control file" cmp -s "$mirror/zorv.klb" "$installed/zorv.klb"

# Through a link elsewhere, as from a folder on PATH.
mkdir "$scratch/links"
ln -s "$zorv" "$scratch/links/zorv"
run_from "$scratch/links/zorv" "$scratch/link.out" samples
check "run through a link finds the base" holds "$scratch/link.out" "$infected"

# Copied away from the install it has no base, and says so.
cp "$zorv" "$scratch/links/alone"
run_from "$scratch/links/alone" "$scratch/alone.out" samples
check "without the install: code 125" exit_code "$scratch/alone.out" 125
check "without the install: the cause" holds "$scratch/alone.out" "zorv: no zorvcl beside"

# Foreign base files go, a changed copy is refreshed, the report stays.
echo x >"$mirror/extra.avb"
echo x >"$mirror/OLD.AVB"
echo x >"$mirror/ZORV.KLB"
echo x >"$mirror/zorv.avb"
run "$scratch/refresh.out" samples
check "found after the refresh" holds "$scratch/refresh.out" "$infected"
check "mirror is exactly the installed base" \
  [ "$(cd "$mirror" && ls | tr '\n' ' ')" = "report.txt zorv.avb zorv.klb zorv.lock " ]
check "changed copy refreshed" cmp -s "$mirror/zorv.avb" "$installed/zorv.avb"

# A base file installed later is mirrored, and goes when it is uninstalled.
cp "$installed/zorv.avb" "$installed/more.avb"
run "$scratch/more.out" samples
check "installed base file mirrored" cmp -s "$mirror/more.avb" "$installed/more.avb"
rm "$installed/more.avb"
run "$scratch/less.out" samples
check "uninstalled base file removed" [ ! -e "$mirror/more.avb" ]
check "found without it" holds "$scratch/less.out" "$infected"

# Only a relative path is rewritten, and arguments are data. An option word
# as the first argument stays a word (made absolute it would name a folder
# of the work folder, which holds the file); so do a drive path, --help and
# --version. Empty arguments are no arguments, so the first non-empty one is
# the target.
run "$scratch/odd.out" "$odd" /r
check "relative target with blanks and quotes found" holds "$mirror/report.txt" "$odd/eicar.com : infected"
check "nothing in a name was run" [ ! -e "$scratch/work/pwned" ]
check "nothing in a name was run in the mirror" [ ! -e "$mirror/pwned" ]
for word in e -Ok; do
  run "$scratch/word$word.out" "$word"
  check "option word $word not rewritten" lacks "$scratch/word$word.out" "eicar"
done
run "$scratch/e_line.out" "$e_line"
check "a word with a line end is a path" holds "$scratch/e_line.out" "Scanned files        : 1"
run "$scratch/drive.out" "C:$scratch/work/samples"
check "drive path kept" holds "$scratch/drive.out" "$scratch/work$infected"
run "$scratch/empty.out" "" "" samples
check "empty arguments skipped" holds "$scratch/empty.out" "$scratch/work$infected"
check "empty arguments skipped: samples alone" holds "$scratch/empty.out" "Scanned files        : 1"
run "$scratch/none.out" ""
check "empty argument alone is no target: code 4" exit_code "$scratch/none.out" 4
run "$scratch/help.out" --help
check "--help passed through" exit_code "$scratch/help.out" 0
check "--help shows the usage" holds "$scratch/help.out" "Usage: "
check "--help runs no scan" lacks "$scratch/help.out" "Scanned files"
run "$scratch/version.out" --version
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
check "--version passed through" holds "$scratch/version.out" "zorvcl $version (source "
run "$scratch/absolute.out" "$scratch/work/samples"
check "absolute target kept" holds "$scratch/absolute.out" "$scratch/work$infected"

# XDG_DATA_HOME, when absolute, names the per-user folder; a relative one is
# ignored.
XDG_DATA_HOME=$scratch/xdg run "$scratch/xdg.out" samples
check "XDG_DATA_HOME used" [ -f "$scratch/xdg/zorv/zorv.klb" ]
rm -rf "$mirror"
XDG_DATA_HOME=relative run "$scratch/relxdg.out" samples
check "relative XDG_DATA_HOME ignored" [ -f "$mirror/zorv.klb" ]
check "no folder for a relative XDG_DATA_HOME" [ ! -e "$scratch/work/relative" ]
check "per-user folder is private" [ "$(stat -c %a "$mirror")" = 700 ]

# The lock: while someone holds zorv.lock, a run waits, printing nothing;
# it goes on once the lock is free. (dash keeps a copy of a descriptor
# closed for a function call, so the waiting run closes it in a subshell.)
exec 8>>"$mirror/zorv.lock"
flock 8
(exec 8>&-; run "$scratch/waiting.out" samples) &
waiter=$!
sleep 1
check "run waits for the lock" kill -0 "$waiter"
check "nothing printed while waiting" [ ! -s "$scratch/waiting.out" ]
exec 8>&-
wait "$waiter"
check "waiting run found EICAR" holds "$scratch/waiting.out" "$infected"

# Two runs at once both find EICAR and both report.
run "$scratch/first.out" samples /r &
first=$!
run "$scratch/second.out" samples /r &
second=$!
wait "$first" "$second"
check "first of two runs found EICAR" holds "$scratch/first.out" "$infected"
check "second of two runs found EICAR" holds "$scratch/second.out" "$infected"
check "first of two runs: code 0" exit_code "$scratch/first.out" 0
check "second of two runs: code 0" exit_code "$scratch/second.out" 0
check "both runs reported" [ "$(grep -c -F "$infected" "$mirror/report.txt")" = 2 ]

end_checks "front command"
