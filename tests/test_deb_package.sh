#!/usr/bin/env bash
# The Debian packages as `make package` makes them (tools/debian_package.sh,
# from debian/): the binary package's control fields; that it holds the
# game in /usr/games, linked with every hardening flag, the gzipped page,
# debian/copyright, the changelog and the AppStream metainfo; that the
# packaged game plays; and that lintian, with every tag shown
# (-EvIL +pedantic), finds nothing in the .changes and the .dsc.
# Usage: test_deb_package.sh <source dir> <out dir> <version> <page in the source tree>
# The out dir keeps the packages and the unpacked source package for the
# autopkgtest (tests/test_autopkgtest.sh).
set -euo pipefail
src=$1 out=$2 version=$3 page=$4
fail() { echo "FAIL: $*" >&2; exit 1; }

log=$(mktemp)
root=$(mktemp -d)
trap 'rm -rf "$log" "$root"' EXIT
bash "$src/tools/debian_package.sh" "$out" >"$log" 2>&1 \
  || fail "the package's build failed:"$'\n'"$(tail -n 30 "$log")"
arch=$(dpkg --print-architecture)
deb=$out/kodrell_${version}_$arch.deb
changes=$out/kodrell_${version}_$arch.changes
for file in "$deb" "$changes" "$out/kodrell_$version.dsc" "$out/kodrell_$version.tar.xz"; do
  [ -f "$file" ] || fail "no ${file##*/}; the build made: $(ls "$out")"
done
# The source package leaves out the build folders (debian/source/options).
if tar -tJf "$out/kodrell_$version.tar.xz" | grep -E '^[^/]+/(build|obj-)'; then
  fail "the source package holds build folders"
fi

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = kodrell ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Section)" = games ] || fail "Section: $(field Section)"
[[ $(field Maintainer) =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer: $(field Maintainer)"
for lib in libc6 libstdc++6; do
  [[ ", $(field Depends)" == *", $lib "* ]] || fail "Depends lacks $lib: $(field Depends)"
done

dpkg-deb -x "$deb" "$root"
game=$root/usr/games/kodrell
[ -x "$game" ] || fail "usr/games/kodrell missing: $(dpkg-deb -c "$deb")"
cmp -s "$src/debian/copyright" "$root/usr/share/doc/kodrell/copyright" \
  || fail "usr/share/doc/kodrell/copyright missing or not debian/copyright"
gzip -dc "$root/usr/share/doc/kodrell/changelog.gz" | cmp -s "$src/debian/changelog" - \
  || fail "usr/share/doc/kodrell/changelog.gz missing or not debian/changelog"
gzip -dc "$root/usr/share/man/man6/kodrell.6.gz" | cmp -s "$page" - \
  || fail "usr/share/man/man6/kodrell.6.gz missing or not the page: $(dpkg-deb -c "$deb")"
metainfo=$(cd "$root" && echo usr/share/metainfo/*.metainfo.xml)
grep -q '<component type="console-application">' "$root/$metainfo" \
  || fail "no console application's metainfo in usr/share/metainfo: $(dpkg-deb -c "$deb")"
# hardening=+all: position-independent and bound at start (relocations
# read-only at once).
flags=$(readelf -d "$game" | grep -E '\((FLAGS|FLAGS_1)\)' || true)
for flag in BIND_NOW PIE; do
  [[ $flags == *"$flag"* ]] || fail "the packaged game is not linked with $flag: $flags"
done

status=0
played=$(printf '++++\n\n' | "$game") || status=$?
if [ "$status" -ne 0 ] || ! grep -q 'in 1 guesses\. Can you beat me?$' <<<"$played"; then
  fail "packaged game (status $status) printed:"$'\n'"$played"
fi

# Any tag, down to the pedantic and experimental ones, fails (lintian's
# warning about running as root is not a tag).
lintian -EvIL +pedantic "$changes" "$out/kodrell_$version.dsc" \
  >"$log" 2>&1 || fail "lintian failed:"$'\n'"$(cat "$log")"
tags=$(grep -E '^[EWIPXCO]: ' "$log" || true)
[ -z "$tags" ] || fail "lintian:"$'\n'"$tags"
echo "package OK: $(stat -c %s "$deb") bytes, no lintian tag"
