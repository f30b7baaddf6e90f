#!/usr/bin/env bash
# The Debian package's autopkgtest (debian/tests/) on this machine, without
# touching it: autopkgtest's null testbed installs the .deb with apt and
# runs the tests there, so it runs inside a private mount namespace, chrooted
# into an overlay of the root filesystem whose writes go to a tmpfs, gone
# when the test ends. Needs root (status 77, skipped, without it); reads
# nothing from standard input.
#
#   bash tests/test_autopkgtest.sh PACKAGES_DIR OUT_DIR
#
# PACKAGES_DIR is what tools/debian_package.sh made: the binary packages
# and the unpacked source package NAME-VERSION/, whose debian/tests and
# toolkit the tests use. autopkgtest's log and report go to OUT_DIR.
set -euo pipefail
fail() { echo "FAIL: $*" >&2; exit 1; }

if [ "${KODRELL_OVERLAY:-}" != 1 ]; then
    if [ "$(id -u)" -ne 0 ] || ! unshare --mount --propagation private true 2>/dev/null; then
        echo "autopkgtest: skipped, the overlay testbed needs root and unshare"
        exit 77
    fi
    packages=$(realpath "${1:?usage: test_autopkgtest.sh PACKAGES_DIR OUT_DIR}")
    out=$(realpath -m "${2:?usage: test_autopkgtest.sh PACKAGES_DIR OUT_DIR}")
    changelog=$(echo "$packages"/*-*/debian/changelog)
    [ -f "$changelog" ] || fail "no unpacked source package in $packages"
    src=$(dirname "$(dirname "$changelog")")
    deb=$packages/$(dpkg-parsechangelog -l "$changelog" -S Source)_$(
        dpkg-parsechangelog -l "$changelog" -S Version)_$(dpkg --print-architecture).deb
    [ -f "$deb" ] || fail "no ${deb##*/} in $packages"
    rm -rf "$out"
    mkdir -p "$out"
    exec env KODRELL_OVERLAY=1 unshare --mount --propagation private \
        bash "$0" "$src" "$deb" "$out" </dev/null
fi
src=$1 deb=$2 out=$3

# The overlay: the root filesystem below, a tmpfs above; the kernel's file
# systems, and the folders of the sources, the package and the report, as
# they are.
layers=$(mktemp -d)
mount -t tmpfs kodrell-testbed "$layers"
mkdir "$layers/upper" "$layers/work" "$layers/root"
mount -t overlay kodrell-testbed -o "lowerdir=/,upperdir=$layers/upper,workdir=$layers/work" "$layers/root"
root=$layers/root
for dir in /proc /sys /dev /dev/pts /dev/shm "$src" "$(dirname "$deb")" "$out"; do
    mkdir -p "$root$dir"
    mount --bind "$dir" "$root$dir"
done
status=0
chroot "$root" autopkgtest --output-dir "$out/report" "$deb" "$src" -- null \
    >"$out/log" 2>&1 || status=$?
# autopkgtest's exit status: 0 all passed, 2 some skipped, 8 no test ran.
if [ "$status" -ne 0 ]; then
    tail -n 40 "$out/log"
    fail "autopkgtest exited with status $status (its log: $out/log)"
fi
# The install went to the overlay's upper layer (and so, with dpkg's own
# database and locks, never to the machine).
[ -e "$layers/upper/usr/games/kodrell" ] || fail "the package was not installed in the overlay"
grep -E '^[a-z-]+ +(PASS|FAIL|SKIP)' "$out/log" || true
cat "$out/report/games-stdout" 2>/dev/null || true
echo "autopkgtest: passed in an overlay of this machine"
