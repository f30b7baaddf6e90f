#!/usr/bin/env bash
# The Debian package: its control fields, that it holds the game (in
# /usr/games), the gzipped page, the licence and the changelog, and that
# lintian finds no error and no warning in it.
# Usage: package_test.sh <cpack> <build dir> <version> <page in the source tree>
set -euo pipefail
cpack=$1 build=$2 version=$3 page=$4
fail() { echo "FAIL: $*" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Build outside the build tree so the test leaves nothing behind.
"$cpack" --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 \
  || fail "cpack failed:"$'\n'"$(cat "$out/cpack.log")"
deb=$(ls "$out"/kodrell_"$version"_*.deb 2>/dev/null) || fail "no kodrell_${version}_*.deb in $(ls "$out")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = kodrell ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Section)" = games ] || fail "Section: $(field Section)"
[[ $(field Maintainer) =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer: $(field Maintainer)"
for lib in libc6 libstdc++6; do
  [[ ", $(field Depends)" == *", $lib "* ]] || fail "Depends lacks $lib: $(field Depends)"
done

dpkg-deb -x "$deb" "$out/root"
[ -x "$out/root/usr/games/kodrell" ] || fail "usr/games/kodrell missing: $(dpkg-deb -c "$deb")"
grep -q '^License: Expat$' "$out/root/usr/share/doc/kodrell/copyright" \
  || fail "usr/share/doc/kodrell/copyright missing or without the licence"
gzip -t "$out/root/usr/share/doc/kodrell/changelog.gz" || fail "changelog.gz missing"
gzip -dc "$out/root/usr/share/man/man6/kodrell.6.gz" | cmp -s "$page" - \
  || fail "usr/share/man/man6/kodrell.6.gz missing or not the page: $(dpkg-deb -c "$deb")"
status=0
game=$(printf '++++\n\n' | "$out/root/usr/games/kodrell") || status=$?
if [ "$status" -ne 0 ] || ! grep -q 'in 1 guesses\. Can you beat me?$' <<<"$game"; then
  fail "packaged game (status $status) printed:"$'\n'"$game"
fi
# Errors and warnings fail; the two remaining informational tags are
# explained in the README's Install section.
tags=$(lintian "$deb" 2>&1 | grep -E '^[EW]: ' || true)
[ -z "$tags" ] || fail "lintian:"$'\n'"$tags"
echo "package OK"
