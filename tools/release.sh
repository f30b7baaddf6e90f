#!/usr/bin/env bash
# Builds a release of the commit checked out (doc/release.md): its source
# tarball, then, from that tarball alone, the Debian package, the Windows zip
# and the web zip, and SHA256SUMS over the four. The same commit gives the
# same bytes in any folder, at any time, for any user.
#
#   bash tools/release.sh OUT_DIR [WORK_DIR]
#
# OUT_DIR receives the four files and SHA256SUMS; the unpacked tarball and
# the builds go in WORK_DIR (default OUT_DIR-build). Both are emptied first.
# The tools come from tools/install_deps.sh (groups release, debian, windows,
# web).
set -euo pipefail

out=$(realpath -m "${1:?usage: tools/release.sh OUT_DIR [WORK_DIR]}")
work=$(realpath -m "${2:-$out-build}")
root=$(cd "$(dirname "$0")/.." && pwd)

# A release is a commit's tree: $root must be the top of a git checkout (an
# unpacked release tarball is not, even inside another project's work tree).
if [ "$(git -C "$root" rev-parse --show-toplevel 2>/dev/null)" != "$(cd "$root" && pwd -P)" ] ||
   ! commit=$(git -C "$root" rev-parse --verify -q HEAD); then
    echo "release.sh: $root is not a git checkout with a commit: a release is built from" \
         "one (git clone the repository, check out the release's tag, make release)" >&2
    exit 2
fi
if [ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]; then
    echo "release.sh: uncommitted changes are left out: the release is HEAD, $commit" >&2
fi
# The package's name and version, from the commit's debian/changelog.
changelog() { git -C "$root" show HEAD:debian/changelog | dpkg-parsechangelog -l - -S "$1"; }
package=$(changelog Source)
version=$(changelog Version)
name=$package-$version

# Nothing of the machine's state reaches the bytes: every time stamp is the
# commit's (dpkg-buildpackage, CPack and cmake -E tar read SOURCE_DATE_EPOCH,
# zip's DOS times are local times), files are made 644 and directories 755,
# and no flag or build option comes from the environment.
SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct HEAD)
export SOURCE_DATE_EPOCH
export TZ=UTC LC_ALL=C.UTF-8
umask 022
unset CFLAGS CXXFLAGS CPPFLAGS LDFLAGS CMAKE_FLAGS EMCC_CFLAGS MAKEFLAGS MFLAGS MAKELEVEL \
      DEB_BUILD_OPTIONS DEB_BUILD_PROFILES DEB_BUILD_MAINT_OPTIONS DEB_CFLAGS_APPEND \
      DEB_CXXFLAGS_APPEND DEB_CPPFLAGS_APPEND DEB_LDFLAGS_APPEND DPKG_ROOT

rm -rf "$out" "$work"
mkdir -p "$out" "$work"

# The source: the commit's tree, owned by root, 644 and 755, each entry
# timed at the commit (git archive does so for a commit), gzip without a
# name or a time.
git -C "$root" -c tar.umask=0022 archive --format=tar --prefix="$name/" "$commit" |
    gzip -9n >"$out/$name.tar.gz"

# The binaries from the tarball, with the Makefile's own package targets,
# each in its preset's folder of the unpacked tree.
tar -xzf "$out/$name.tar.gz" -C "$work"
make --no-print-directory -C "$work/$name" package package-web package-windows

built=$work/$name/build
deb=${package}_${version}_$(dpkg --print-architecture).deb
cp "$built/deb/$deb" "$built/web/$name-web.zip" "$built/windows/$name-win64.zip" "$out/"
# A zip records its members' owners, modes and times as the files had them:
# strip-nondeterminism sets them to root, 644 or 755 and SOURCE_DATE_EPOCH,
# in name order.
strip-nondeterminism --type zip --timestamp "$SOURCE_DATE_EPOCH" "$out/$name-web.zip" "$out/$name-win64.zip"

cd "$out"
sha256sum "$name.tar.gz" "$deb" "$name-win64.zip" "$name-web.zip" >SHA256SUMS
echo "release $version of $commit in $out:"
cat SHA256SUMS
