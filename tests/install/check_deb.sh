#!/bin/sh
# Checks the Debian package without installing it: its fields, that it holds
# exactly the installed files (the samples only as their archive), and that
# the extracted tree works: the front command finds the packaged base and
# the EICAR sample of the packaged archive.
#   check_deb.sh BUILD_DIR      (after "cmake --build BUILD_DIR --target package")
set -eu
build=$1
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
[ -n "$version" ] || { echo "no package version in $build/CPackConfig.cmake" >&2; exit 1; }
deb=$build/zorv_${version}_$(dpkg --print-architecture).deb
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
. "$(dirname "$0")/checks.sh"
field() { dpkg-deb --field "$deb" "$1"; }

dpkg-deb --info "$deb" >"$scratch/info"
check "package name" [ "$(field Package)" = zorv ]
check "package version" [ "$(field Version)" = "$version" ]
check "architecture" [ "$(field Architecture)" = "$(dpkg --print-architecture)" ]
check "depends on the C library" grep -q '^ Depends: .*libc6' "$scratch/info"

dpkg-deb --contents "$deb" >"$scratch/contents"
# The regular files, without the listing's owners, sizes and times.
grep '^-' "$scratch/contents" | sed 's|.* \./||' | sort >"$scratch/files"
cat >"$scratch/expected" <<'EOF'
usr/bin/zorv
usr/bin/zorvbase
usr/bin/zorvcl
usr/share/doc/zorv/README.md
usr/share/doc/zorv/samples.tar.gz
usr/share/man/man1/zorv.1
usr/share/man/man1/zorvbase.1
usr/share/man/man1/zorvcl.1
usr/share/zorv/zorv.avb
usr/share/zorv/zorv.klb
EOF
check "exactly the installed files" diff -u "$scratch/expected" "$scratch/files"
check "programs executable" [ "$(grep -c '^-rwxr-xr-x root/root .* \./usr/bin/' "$scratch/contents")" = 3 ]

root=$scratch/root
dpkg-deb -x "$deb" "$root"
check "zorv(1) leads to zorvcl(1)" [ "$(cat "$root/usr/share/man/man1/zorv.1")" = ".so man1/zorvcl.1" ]
for page in zorvcl zorvbase; do
  check "$page(1) has its name" grep -q "^\.TH $(echo $page | tr a-z A-Z) 1" "$root/usr/share/man/man1/$page.1"
done
check "version line" sh -c '"$1" --version | grep -q "^zorvcl $2 (source [0-9-]*)$"' sh "$root/usr/bin/zorvcl" "$version"

mkdir "$scratch/home" "$scratch/samples"
tar -xzf "$root/usr/share/doc/zorv/samples.tar.gz" -C "$scratch/samples"
check "archive holds the verdicts" [ -f "$scratch/samples/samples.md" ]
check "archive holds EICAR" [ -f "$scratch/samples/samples/eicar.com" ]
(cd "$scratch/samples" && HOME=$scratch/home XDG_DATA_HOME= "$root/usr/bin/zorv" samples </dev/null \
   >"$scratch/scan.out" 2>&1) || echo $? >"$scratch/scan.rc"
check "extracted zorv ends with 0" [ ! -e "$scratch/scan.rc" ]
check "extracted zorv finds EICAR" grep -q -F '/samples/eicar.com : infected EICAR-Test-File' "$scratch/scan.out"
check "extracted zorv loads the base" cmp -s "$root/usr/share/zorv/zorv.avb" "$scratch/home/.local/share/zorv/zorv.avb"

end_checks "package $deb"
