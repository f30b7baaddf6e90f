#!/usr/bin/env bash
# Builds the one-file page of an earlier commit, for `make web-bench`'s
# comparison of the time to the first prompt (tests/web/bench.mjs): the
# commit's tree from git, configured and built (target web) in DIR, once per
# commit. Prints the page's path.
# Usage: base_page.sh SOURCE_DIR COMMIT DIR
set -euo pipefail
src=$1 commit=$(git -C "$1" rev-parse --verify "$2^{commit}") dir=$3
# The page at the top of the build folder, or, in older trees, in its web/.
found() {
    for page in "$dir/build/kodrell.html" "$dir/build/web/kodrell.html"; do
        [ -f "$page" ] && return 0
    done
    return 1
}
if [ "$(cat "$dir/commit" 2>/dev/null)" != "$commit" ] || ! found; then
    rm -rf "$dir"
    mkdir -p "$dir/src"
    git -C "$src" archive "$commit" | tar -x -C "$dir/src"
    {
        cmake -S "$dir/src" -B "$dir/build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
        cmake --build "$dir/build" -j 2 --target web
    } >"$dir/build.log" 2>&1 || { tail -n 20 "$dir/build.log" >&2; exit 1; }
    found || { echo "$commit built no kodrell.html in $dir/build" >&2; exit 1; }
    echo "$commit" >"$dir/commit"
fi
echo "$page"
