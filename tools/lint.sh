#!/usr/bin/env bash
# Static checks, each of which must find nothing:
#   clang-tidy (checks in .clang-tidy) and cppcheck on the game's sources;
#   every shell script through shellcheck (.shellcheckrc);
#   reuse lint: every file's copyright and licence stated (debian/copyright,
#   which .reuse/dep5 links to, with the texts in LICENSES/), and each
#   licence text in debian/copyright the same as its LICENSES/ file;
#   appstreamcli validate --pedantic on the AppStream metainfo as built.
#
#   bash tools/lint.sh SOURCE_DIR BUILD_DIR
#
# BUILD_DIR must hold compile_commands.json and the metainfo (any
# configured build does). A missing tool is a failure, not a skip: run
# bash tools/install_deps.sh tests lint.
set -euo pipefail

src=${1:?usage: lint.sh SOURCE_DIR BUILD_DIR}
build=$(realpath "${2:?usage: lint.sh SOURCE_DIR BUILD_DIR}")
source "$(dirname "$0")/../tests/common/hide.sh"   # project_files, copy_sources

for tool in clang-tidy cppcheck shellcheck reuse appstreamcli; do
    if ! command -v "$tool" >/dev/null; then
        echo "lint: $tool not installed; run: bash tools/install_deps.sh tests lint" >&2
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

# Shell scripts: by name (*.sh) or by their first line (a #! naming sh or bash).
scripts=()
while IFS= read -r -d '' file; do
    case $file in
        *.sh) scripts+=("$file") ;;
        *) head -n 1 -- "$file" | grep -Eq '^#!.*[/ ](ba|da)?sh$' && scripts+=("$file") ;;
    esac
done < <(project_files .)
[ ${#scripts[@]} -gt 0 ] || { echo "lint: no shell script found" >&2; exit 1; }
shellcheck -- "${scripts[@]}" || status=1

# reuse on a copy of the project's own files alone: outside a checkout it
# would read the builds too.
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
copy_sources . "$copy"
reuse --root "$copy" lint --quiet 2>/dev/null ||
    { reuse --root "$copy" lint | sed -n '/^# /,$p' | head -n 40; status=1; }
# Each licence paragraph of debian/copyright holds its LICENSES/ text.
python3 - <<'PY' || status=1
import pathlib, re, sys
paragraphs = pathlib.Path("debian/copyright").read_text().split("\n\n")
texts = {}
for paragraph in paragraphs:
    first, _, rest = paragraph.partition("\n")
    if first.startswith("License: ") and rest:
        lines = [line[1:] if line != " ." else "" for line in rest.split("\n")]
        texts[first[len("License: "):]] = "\n".join(lines).strip()
bad = []
for name, text in texts.items():
    path = pathlib.Path("LICENSES", name + ".txt")
    if not path.exists():
        bad.append("%s: no %s" % (name, path))
        continue
    wanted = path.read_text().strip()
    if name == "MIT":  # LICENSES/MIT.txt is LICENSE: its title and copyright line first
        wanted = wanted.split("\n\n", 2)[2]
    if text != wanted:
        bad.append("%s: debian/copyright's text differs from %s" % (name, path))
for problem in bad:
    print("lint: " + problem, file=sys.stderr)
sys.exit(1 if bad or not texts else 0)
PY

metainfo=("$build"/*.metainfo.xml)
[ -f "${metainfo[0]}" ] || { echo "lint: no *.metainfo.xml in $build" >&2; exit 1; }
appstreamcli validate --pedantic --no-net --explain "${metainfo[@]}" >"$build/appstream.log" 2>&1 ||
    { cat "$build/appstream.log"; status=1; }
# --pedantic reports hints without failing: any line but the verdict is one.
if grep -Ev '^(✔ Validation was successful\.|)$' "$build/appstream.log"; then status=1; fi

[ "$status" -eq 0 ] && echo "lint: clang-tidy, cppcheck, shellcheck (${#scripts[@]} scripts)," \
    "reuse and appstreamcli found nothing"
exit "$status"
