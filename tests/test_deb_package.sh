#!/usr/bin/env bash
# The Debian package as `make package` makes it: its control fields, that it
# holds the game (in /usr/games, where the build installs it), the gzipped
# page, the licence and the changelog, and that lintian finds no error and
# no warning in it.
# Usage: test_deb_package.sh <cmake> <cpack> <source dir> <build dir> <version> <page in the source tree>
# The build dir, configured with the preset `release`, is kept: a second run
# builds nothing.
set -euo pipefail
cmake=$1 cpack=$2 src=$3 build=$4 version=$5 page=$6
fail() { echo "FAIL: $*" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

{ "$cmake" -S "$src" --preset release -B "$build" && "$cmake" --build "$build"; } >"$out/build.log" 2>&1 \
  || fail "the package's build failed:"$'\n'"$(tail -n 30 "$out/build.log")"
# The package outside the build tree, so the test leaves nothing behind.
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
