#!/usr/bin/env bash
# Installs what the test suite, the benchmark and the other platforms' builds
# need and this machine lacks. As root it uses apt-get (without recommended
# packages); otherwise it prints the command to run.
#
#   bash tools/install_deps.sh             everything `make test` needs
#   bash tools/install_deps.sh GROUP...    only these groups:
#     tests     the native suite (`make check`, `make lint`, `make bench`)
#     windows   the cross compiler (`make windows`)
#     wine      running the Windows build (`make test-windows`, with windows)
#     web       emscripten and npm (`make web`)
#     browsers  the browsers of the page's tests (`make test-web`, with web)
#     release   `make release` (with windows and web) and its test
#     soak      the load generator of the flake soak (`make soak`), not in `make test`
#   bash tools/install_deps.sh --programs GROUP...
#                 prints the programs these groups' checks look for (from
#                 `command -v NAME` and `test -x PATH`), one a line: the
#                 tier-isolation test hides them
set -euo pipefail

# Each entry: "<group>|<check command>|<Debian package>". For the other
# platforms' groups, check every program their builds and tests look for.
needs=(
  "tests|command -v cmake|cmake"
  "tests|command -v g++|g++"
  "tests|ls /usr/lib/*/faketime/libfaketime.so.1|faketime"
  "tests|test -e /usr/include/gtest/gtest.h|libgtest-dev"
  "tests|python3 -c 'import pexpect' || /usr/bin/python3 -c 'import pexpect'|python3-pexpect"
  "tests|command -v groff|groff-base"
  "tests|command -v dpkg-shlibdeps|dpkg-dev"
  "tests|command -v valgrind|valgrind"
  "tests|test -x /usr/bin/time|time"
  "tests|command -v clang-tidy|clang-tidy"
  "tests|command -v cppcheck|cppcheck"
  "tests|command -v lintian|lintian"
  "tests|command -v patch|patch"
  "windows|command -v x86_64-w64-mingw32-g++-win32|g++-mingw-w64-x86-64-win32"
  "windows|command -v x86_64-w64-mingw32-objdump|binutils-mingw-w64-x86-64"
  "wine|command -v wine|wine"
  "wine|command -v wineserver|wine"
  "wine|test -x /usr/lib/wine/wine64|wine64"
  "wine|command -v tmux|tmux"
  # The browser build; its npm packages come from web/package-lock.json.
  "web|command -v emcc|emscripten"
  "web|command -v npm|npm"
  "web|command -v node|nodejs"
  "browsers|test -x /usr/bin/chromium|chromium"
  "browsers|test -x /usr/bin/firefox-esr|firefox-esr"
  # WebKitGTK's WebDriver (its MiniBrowser comes with libwebkit2gtk), run on
  # an Xvfb display that the test starts itself, with an XSETTINGS daemon
  # that sets the GTK theme (light or dark) as a desktop would.
  "browsers|command -v WebKitWebDriver|webkit2gtk-driver"
  "browsers|command -v Xvfb|xvfb"
  "browsers|command -v xsettingsd|xsettingsd"
  # The page heard through a screen reader (web_orca): Orca on the AT-SPI
  # bus of a private D-Bus session, keys typed as X events.
  "browsers|command -v orca|orca"
  "browsers|command -v xdotool|xdotool"
  "browsers|command -v dbus-run-session|dbus-x11"
  "browsers|test -x /usr/libexec/at-spi-bus-launcher|at-spi2-core"
  # A release: the tarball from git, the .deb's Depends, zips made
  # reproducible; its test builds twice under a shifted clock and shows a
  # difference with diffoscope.
  "release|command -v git|git"
  "release|command -v dpkg-shlibdeps|dpkg-dev"
  "release|command -v strip-nondeterminism|strip-nondeterminism"
  "release|ls /usr/lib/*/faketime/libfaketime.so.1|faketime"
  "release|command -v diffoscope|diffoscope-minimal"
  "soak|command -v stress-ng|stress-ng"
)

programs=0
if [ "${1:-}" = --programs ]; then
  programs=1
  shift
fi

# `make test` builds for Windows and the browser too, and a release twice.
groups=("$@")
[ ${#groups[@]} -gt 0 ] || groups=(tests windows wine web browsers release)

missing=()
for entry in "${needs[@]}"; do
  group=${entry%%|*}
  rest=${entry#*|}
  check=${rest%|*}
  package=${rest##*|}
  [[ " ${groups[*]} " == *" $group "* ]] || continue
  if [ "$programs" = 1 ]; then
    case $check in "command -v "* | "test -x "*) echo "${check##* }" ;; esac
    continue
  fi
  bash -c "$check" >/dev/null 2>&1 || missing+=("$package")
done
[ "$programs" = 0 ] || exit 0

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
