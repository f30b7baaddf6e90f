#!/usr/bin/env bash
# Installs the tools of the given groups of tools/deps.tsv that this machine
# lacks. As root it uses apt-get (without recommended packages); otherwise it
# prints the command to run. Each make verb passes its own groups (the
# Makefile's tools_VERB); the groups are:
#   tests     the native suite (`make check`, `make bench`)
#   windows   the cross compiler (`make windows`)
#   wine      running the Windows build (`make test-windows`, with windows)
#   web       emscripten and npm (`make web`)
#   chromium  the page's checks in Chromium (`make check-page`, with web)
#   browsers  the other browsers of the page's tests (`make test-web`)
#   orca      the screen reader of the page's speech test (`make test-web`)
#   lint      the checks of scripts, licences and metainfo (`make lint`)
#   debian    the Debian packages (`make package`, `make release`)
#   release   `make release` (with windows, web and debian) and its test
#   soak      the load generator of the flake soak (`make soak`)
#   libcxx    clang++ and libc++ for the libc++ tier (`make test`, `make bench`)
#   ci        the linters of the forge's workflow files (`make test`)
#
#   bash tools/install_deps.sh [GROUP...]     (default: every group)
#   bash tools/install_deps.sh --programs GROUP...
#       prints the programs these groups' checks look for (from
#       `command -v NAME` and `test -x PATH`), one a line: the tier
#       isolation test hides them
#   bash tools/install_deps.sh --table [GROUP...]
#       prints each group's packages as a Markdown table (what each package
#       is for is said once, in deps.tsv)
set -euo pipefail
table=$(dirname "$0")/deps.tsv

mode=install
case ${1:-} in --programs | --table) mode=${1#--}; shift ;; esac
groups=("$@")
[ ${#groups[@]} -gt 0 ] || mapfile -t groups < <(grep -v '^#' "$table" | cut -f1 | uniq)

missing=()
declare -A packages=()
while IFS=$'\t' read -r group package check _; do
  [[ $group == \#* || " ${groups[*]} " != *" $group "* ]] && continue
  case $mode in
    programs)
      case $check in "command -v "* | "test -x "*) echo "${check##* }" ;; esac ;;
    table)
      # A package with several programs to check is listed once.
      [[ " ${packages[$group]:-} " == *" $package "* ]] ||
        packages[$group]+="${packages[$group]:+ }$package" ;;
    install)
      bash -c "$check" >/dev/null 2>&1 || [[ " ${missing[*]} " == *" $package "* ]] ||
        missing+=("$package") ;;
  esac
done <"$table"
if [ "$mode" = table ]; then
  printf '| group | Debian packages |\n|---|---|\n'
  for group in "${groups[@]}"; do
    [ -z "${packages[$group]:-}" ] || echo "| $group | ${packages[$group]} |"
  done
fi
[ "$mode" = install ] || exit 0

if [ ${#missing[@]} -eq 0 ]; then
  echo "dependencies (${groups[*]}): all present"
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  echo "dependencies (${groups[*]}): installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "dependencies missing; run:" >&2
  echo "  sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
  exit 1
fi
