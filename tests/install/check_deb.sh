#!/bin/sh
# Checks the Debian package without installing it: its fields, that it holds
# exactly the installed files (the samples only as their archive), that its
# documents are compressed without a name or time and its files all carry
# the time of the sources, that the manual pages and the change log name
# the programs' version, that the extracted tree works (the front command
# finds the packaged base and the EICAR sample of the packaged archive),
# and, where lintian and hardening-check are installed (.ci/run installs
# them), that lintian finds nothing to report and the programs are hardened.
# Given a second build folder of the same sources, the package built there
# must be the same byte for byte.
#   check_deb.sh BUILD_DIR [OTHER_BUILD_DIR]
#                (after "cmake --build BUILD_DIR --target package", and the same
#                for OTHER_BUILD_DIR)
set -eu
build=$1
other=${2:-}
cpack_value() { sed -n "s/^set($1 \"\\(.*\\)\")\$/\\1/p" "$build/CPackConfig.cmake"; }
version=$(cpack_value CPACK_PACKAGE_VERSION)
revision=$(cpack_value CPACK_DEBIAN_PACKAGE_RELEASE)
[ -n "$version" ] && [ -n "$revision" ] ||
  { echo "no package version or revision in $build/CPackConfig.cmake" >&2; exit 1; }
deb=$build/zorv_${version}-${revision}_$(dpkg --print-architecture).deb
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
. "$(dirname "$0")/checks.sh"
field() { dpkg-deb --field "$deb" "$1"; }

dpkg-deb --info "$deb" >"$scratch/info"
check "package name" [ "$(field Package)" = zorv ]
check "package version" [ "$(field Version)" = "$version-$revision" ]
check "architecture" [ "$(field Architecture)" = "$(dpkg --print-architecture)" ]
check "depends on the C library" grep -q '^ Depends: .*libc6' "$scratch/info"
check "homepage" sh -c 'dpkg-deb --field "$1" Homepage | grep -q "^https://"' sh "$deb"
field Description >"$scratch/description"
check "description of several lines" [ "$(wc -l <"$scratch/description")" -gt 3 ]
check "description lines of at most 80 characters" [ "$(awk 'length > 80' "$scratch/description")" = "" ]

dpkg-deb --contents "$deb" >"$scratch/contents"
# The regular files and the links, without the listing's owners, sizes and
# times.
grep '^[-l]' "$scratch/contents" | sed 's|.* \./||' | sort >"$scratch/files"
cat >"$scratch/expected" <<'EOF'
usr/bin/zorv
usr/bin/zorvbase
usr/bin/zorvcl
usr/share/doc/zorv/README.md
usr/share/doc/zorv/changelog.Debian.gz
usr/share/doc/zorv/copyright
usr/share/doc/zorv/samples.tar.gz
usr/share/lintian/overrides/zorv
usr/share/man/man1/zorv.1.gz -> zorvcl.1.gz
usr/share/man/man1/zorvbase.1.gz
usr/share/man/man1/zorvcl.1.gz
usr/share/zorv/zorv.avb
usr/share/zorv/zorv.klb
EOF
check "exactly the installed files" diff -u "$scratch/expected" "$scratch/files"
check "programs executable" [ "$(grep -c '^-rwxr-xr-x root/root .* \./usr/bin/' "$scratch/contents")" = 3 ]
check "folders and files readable by all" \
  [ "$(grep -c -v -E '^(drwxr-xr-x|-rwxr-xr-x|-rw-r--r--|lrwxrwxrwx) root/root ' "$scratch/contents")" = 0 ]

root=$scratch/root
dpkg-deb -x "$deb" "$root"
source_date=$("$root/usr/bin/zorvcl" --version | sed -n "s/^zorvcl $version (source \\([0-9-]*\\))\$/\\1/p")
check "version line" [ -n "$source_date" ]
# Every entry of the package carries the time of the sources.
check "every entry dated with the sources" \
  [ "$(awk '{ print $4 }' "$scratch/contents" | sort -u)" = "$source_date" ]
# A gzip header without a name or time: flags 0 and the four time bytes 0.
for gz in usr/share/man/man1/zorvcl.1.gz usr/share/man/man1/zorvbase.1.gz \
          usr/share/doc/zorv/changelog.Debian.gz usr/share/doc/zorv/samples.tar.gz; do
  check "$gz compressed with neither name nor time" \
    [ "$(od -A n -t x1 -j 3 -N 5 "$root/$gz" | tr -d ' ')" = 0000000000 ]
done
for page in zorvcl zorvbase; do
  check "$page(1) has its name, the sources' date and the version" [ "$(zcat "$root/usr/share/man/man1/$page.1.gz" | head -n 1)" = \
    ".TH $(echo $page | tr a-z A-Z) 1 $source_date \"Zorv $version\" \"User Commands\"" ]
done
check "change log of this version" \
  [ "$(zcat "$root/usr/share/doc/zorv/changelog.Debian.gz" | head -n 1)" = "zorv ($version-$revision) unstable; urgency=medium" ]
check "copyright in the machine-readable format" \
  [ "$(head -n 1 "$root/usr/share/doc/zorv/copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ]

mkdir "$scratch/home" "$scratch/samples"
tar -xzf "$root/usr/share/doc/zorv/samples.tar.gz" -C "$scratch/samples"
check "archive holds the verdicts" [ -f "$scratch/samples/samples.md" ]
check "archive holds EICAR" [ -f "$scratch/samples/samples/eicar.com" ]
(cd "$scratch/samples" && HOME=$scratch/home XDG_DATA_HOME= "$root/usr/bin/zorv" samples </dev/null \
   >"$scratch/scan.out" 2>&1) || echo $? >"$scratch/scan.rc"
check "extracted zorv ends with 0" [ ! -e "$scratch/scan.rc" ]
check "extracted zorv finds EICAR" grep -q -F '/samples/eicar.com : infected EICAR-Test-File' "$scratch/scan.out"
check "extracted zorv loads the base" cmp -s "$root/usr/share/zorv/zorv.avb" "$scratch/home/.local/share/zorv/zorv.avb"

# lintian at its strictest: any tag that is not overridden fails.
if command -v lintian >/dev/null; then
  check "lintian reports nothing" \
    lintian --pedantic --display-info --fail-on error,warning,info,pedantic "$deb"
else
  echo "lintian is not installed: not run"
fi
# PIE, full RELRO (bind now), the stack protector and fortified calls; not
# control-flow protection, which is none of Debian 12's hardening flags.
if command -v hardening-check >/dev/null; then
  check "programs hardened" \
    hardening-check --nocfprotection "$root/usr/bin/zorvcl" "$root/usr/bin/zorvbase"
else
  echo "hardening-check is not installed: not run"
fi

if [ -n "$other" ]; then
  check "the same package from $other" cmp "$deb" "$other/${deb##*/}"
fi

end_checks "package $deb"
