#!/bin/sh
# usage: apply.sh PATCH TREE
# Plants the fault PATCH (tests/faults/NAME.patch, paths from the top of the
# source tree) in the copy of the tree at TREE: exactly, with no fuzz, so that
# a fault whose lines have changed in the game is reported, not planted
# somewhere near. Says which fault no longer applies.
patch_file=$(cd "$(dirname "$1")" && pwd)/$(basename "$1") tree=$2
if ! out=$(patch -p1 --fuzz=0 --batch --forward --no-backup-if-mismatch \
                 --reject-file=- -d "$tree" -i "$patch_file" 2>&1); then
    printf '%s\n' "$out"
    echo "planted fault $(basename "$patch_file" .patch) ($patch_file) no longer applies" \
         "to the game's source: write it again against src/" >&2
    exit 1
fi
