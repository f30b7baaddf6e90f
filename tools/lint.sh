#!/usr/bin/env bash
# Static analysis of the game's sources: clang-tidy (checks in .clang-tidy)
# and cppcheck. Any finding fails.
#
#   bash tools/lint.sh SOURCE_DIR BUILD_DIR
#
# BUILD_DIR must hold compile_commands.json (any configured build does).
# A missing tool is a failure, not a skip: run bash tools/install_deps.sh.
set -euo pipefail

src=${1:?usage: lint.sh SOURCE_DIR BUILD_DIR}
build=${2:?usage: lint.sh SOURCE_DIR BUILD_DIR}

for tool in clang-tidy cppcheck; do
    if ! command -v "$tool" >/dev/null; then
        echo "lint: $tool not installed; run: bash tools/install_deps.sh" >&2
        exit 1
    fi
done

cd "$src"
status=0
# The header is checked through main.cpp, which includes it. g++ needs no
# -std flag for C++17, so the compile database lacks one; clang-tidy's own
# default is older.
clang-tidy --quiet -p "$build" --extra-arg=-std=c++17 src/main.cpp || status=1
cppcheck --quiet --error-exitcode=1 --std=c++17 --language=c++ \
    --suppressions-list=tools/cppcheck_suppressions.txt \
    --enable=warning,style,performance,portability -I src src/ || status=1

[ "$status" -eq 0 ] && echo "lint: clang-tidy and cppcheck found nothing"
exit "$status"
