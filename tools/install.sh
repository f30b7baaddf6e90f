#!/usr/bin/env bash
# `make install` and `make uninstall`: the game installed from a build
# folder under DESTDIR and PREFIX, and removed again from there alone.
#
#   bash tools/install.sh install BUILD_DIR DESTDIR PREFIX
#   bash tools/install.sh uninstall BUILD_DIR DESTDIR PREFIX
#
# install records in BUILD_DIR/install_record.txt where it installed
# (DESTDIR and PREFIX), each file it wrote, and each folder it made that
# was not there before. uninstall refuses unless asked for the same DESTDIR
# and PREFIX; then it removes those files, and those folders once empty,
# and nothing else. (CMake's own install_manifest.txt names the files
# without DESTDIR: removing what it lists would reach outside the staging
# folder.)
set -euo pipefail

usage="usage: tools/install.sh install|uninstall BUILD_DIR DESTDIR PREFIX"
[ $# -eq 4 ] || { echo "$usage" >&2; exit 2; }
verb=$1 build=$2 prefix=$4
# DESTDIR as an absolute path, so that the record means the same from any
# folder; empty is the system itself.
destdir=${3:+$(realpath -m "$3")}
record=$build/install_record.txt
where="DESTDIR='$destdir' PREFIX='$prefix'"

case $verb in
install)
    # Which folders the install makes: those that a throwaway install
    # into an empty folder makes, less those already there.
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    DESTDIR=$scratch cmake --install "$build" --prefix "$prefix" >/dev/null
    {
        echo "destdir $destdir"
        echo "prefix $prefix"
        (cd "$scratch" && find . -mindepth 1 -type d | sed 's/^\.//' | sort) |
            while read -r dir; do
                [ -d "$destdir$dir" ] || echo "dir $destdir$dir"
            done
    } >"$record.new"
    DESTDIR=$destdir cmake --install "$build" --prefix "$prefix"
    # The manifest lists each file as PREFIX/..., without DESTDIR.
    awk -v d="$destdir" '{ print "file " d $0 }' "$build/install_manifest.txt" >>"$record.new"
    mv "$record.new" "$record"
    ;;
uninstall)
    if [ ! -f "$record" ]; then
        echo "uninstall: $build holds no record of a make install to undo" >&2
        exit 1
    fi
    was_destdir=$(sed -n 's/^destdir //p' "$record")
    was_prefix=$(sed -n 's/^prefix //p' "$record")
    if [ "$destdir" != "$was_destdir" ] || [ "$prefix" != "$was_prefix" ]; then
        echo "uninstall: refused: the last make install was into" \
             "DESTDIR='$was_destdir' PREFIX='$was_prefix', not $where;" \
             "run make uninstall with those" >&2
        exit 1
    fi
    sed -n 's/^file //p' "$record" | while read -r file; do
        rm -fv -- "$file"
    done
    # The folders the install made, deepest first, if nothing else is in them.
    sed -n 's/^dir //p' "$record" | sort -r | while read -r dir; do
        if rmdir -- "$dir" 2>/dev/null; then echo "removed folder '$dir'"; fi
    done
    rm -f "$record"
    ;;
*)
    echo "$usage" >&2
    exit 2
    ;;
esac
