#!/usr/bin/env bash
# `make package`: the Debian source and binary packages of the tree, built
# as Debian builds them (debian/, doc/release.md). dpkg-source makes the
# source package from the tree, leaving out what debian/source/options
# names (the build folders among them); dpkg-buildpackage builds the source
# and binary packages again from its unpacked copy, offline.
#
#   bash tools/debian_package.sh OUT_DIR
#
# OUT_DIR, emptied first, receives the source package (.dsc and .tar.xz),
# the binary packages (the game's .deb and its -dbgsym .deb), .buildinfo
# and .changes, and the unpacked copy they were built in, NAME-VERSION/.
# The tools come from tools/install_deps.sh (group debian).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:?usage: tools/debian_package.sh OUT_DIR}")
changelog=$root/debian/changelog
name=$(dpkg-parsechangelog -l "$changelog" -S Source)
version=$(dpkg-parsechangelog -l "$changelog" -S Version)

rm -rf "$out"
mkdir -p "$out"
cd "$out"
# The tree's folder is rarely called NAME-VERSION: dpkg-source says so, and
# it does not matter, so that warning alone is left out.
dpkg-source --build "$root" 2>&1 | grep -v "source directory '.*' is not <sourcepackage>-<upstreamversion>" || true
[ -f "${name}_$version.dsc" ] || { echo "debian_package.sh: dpkg-source made no ${name}_$version.dsc" >&2; exit 1; }
dpkg-source --extract "${name}_$version.dsc" "$name-$version" >/dev/null
cd "$name-$version"
dpkg-buildpackage -us -uc
