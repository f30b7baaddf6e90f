#!/usr/bin/env bash
# Sourced by the tests that prove what a build needs: run the script in a
# private mount namespace (as root) where chosen tools are hidden.
#
#   source tests/common/hide.sh
#   hidden_run "$0" "$@"    # re-runs the script in the namespace, once
#   hide PATH...            # inside: directories look empty, files vanish
#   project_files DIR       # the project's own files, as a fresh clone has them
#   copy_sources DIR TO     # and a copy of them (also for lint and the tarball test)
#
# Outside root (or without unshare) hidden_run returns and `hidden` stays 0;
# the caller decides whether that is good enough.

hidden=${KODRELL_HIDDEN:-0}

hidden_run() {
    [ "$hidden" = 1 ] && return 0
    if [ "$(id -u)" -eq 0 ] && unshare --mount --propagation private true 2>/dev/null; then
        exec env KODRELL_HIDDEN=1 unshare --mount --propagation private bash "$@"
    fi
}

# A directory becomes an empty tmpfs; a file becomes /dev/null, which is not
# executable, so neither PATH lookups nor find_program see it.
hide() {
    local path
    for path in "$@"; do
        if [ -d "$path" ] && [ ! -L "$path" ]; then
            mount -t tmpfs none "$path"
        elif [ -e "$path" ]; then
            mount --bind /dev/null "$(readlink -f "$path")"
        fi
    done
}

# Whether a program of this name can be run from PATH. (bash's `command -v`
# also names a file that is there but cannot be run.)
runnable() {
    local dir
    local IFS=:
    for dir in $PATH; do
        [ -f "$dir/$1" ] && [ -x "$dir/$1" ] && return 0
    done
    return 1
}

# The project's own files, as a fresh clone has them, NUL-separated and
# relative to $1: what git tracks when $1 is the top of a checkout; else (an
# unpacked release tarball, which may lie inside another project's work
# tree) every file and link but the builds.
project_files() {
    if [ "$(git -C "$1" rev-parse --show-toplevel 2>/dev/null)" = "$(cd "$1" && pwd -P)" ]; then
        (cd "$1" && git ls-files -z)
    else
        (cd "$1" && find . ! -type d ! -path './build*' ! -path './.git/*' -printf '%P\0')
    fi
}

# A copy of the project's own files in $2.
copy_sources() {
    mkdir -p "$2"
    project_files "$1" | (cd "$1" && xargs -0 cp --parents -t "$2")
}
