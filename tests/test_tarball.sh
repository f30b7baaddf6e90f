#!/usr/bin/env bash
# The release tarball stands alone: unpacked inside another project's git
# work tree (where git answers for that project, not for this one), it
# passes `make check`, a test helper that copies the sources finds every
# file of it, and tools/release.sh says plainly that a release needs a git
# checkout.
#
#   bash tests/test_tarball.sh SOURCE_DIR
#
# The tarball holds what the release's does (the tracked files, under
# NAME-VERSION/), taken from the working tree so that uncommitted changes
# are tested too.
set -euo pipefail
src=$(cd "${1:?usage: test_tarball.sh SOURCE_DIR}" && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
source "$src/tests/common/hide.sh"   # project_files, copy_sources

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
name=kodrell-$(sed -n '1s/^kodrell (\([^)]*\)).*/\1/p' "$src/debian/changelog")

# Another project, with a commit, and the tarball unpacked in a folder of it.
outer=$work/outer
git init -q "$outer"
echo "another project" >"$outer/README"
git -C "$outer" add README
git -C "$outer" -c user.name=test -c user.email=test@example.org commit -q -m "another project"
project_files "$src" | tar -C "$src" --null -T - --transform "s|^|$name/|S" -czf "$work/$name.tar.gz"
mkdir "$outer/vendor"
tar -xzf "$work/$name.tar.gz" -C "$outer/vendor"
tree=$outer/vendor/$name

# make check, as the tarball's reader runs it.
start=$SECONDS
make -C "$tree" check JOBS=2 >"$work/check.log" 2>&1 ||
    fail "make check in the unpacked tarball:"$'\n'"$(tail -n 40 "$work/check.log")"
grep -E '^100% tests passed' "$work/check.log" || fail "make check passed no tests:"$'\n'"$(tail "$work/check.log")"
echo "make check in $tree: $((SECONDS - start)) s"

# What a test that copies the sources copies: every file of the tarball.
copy_sources "$tree" "$work/copy"
copied=$(cd "$work/copy" && find . ! -type d | sort)
packed=$(tar -tzf "$work/$name.tar.gz" | grep -v '/$' | sed "s|^$name/|./|" | sort)
[ "$copied" = "$packed" ] || fail "copy_sources copied other files than the tarball's:"$'\n'"$(
    diff <(echo "$copied") <(echo "$packed") | head)"

status=0
bash "$tree/tools/release.sh" "$work/release" >"$work/release.log" 2>&1 || status=$?
if [ "$status" -ne 2 ] || ! grep -q "is not a git checkout" "$work/release.log"; then
    fail "tools/release.sh in the tarball (status $status) did not say it needs a git checkout:"$'\n'"$(
        cat "$work/release.log")"
fi
echo "tarball OK: make check passed, the sources copied whole, release.sh: $(cat "$work/release.log")"
