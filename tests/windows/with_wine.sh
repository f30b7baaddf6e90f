#!/usr/bin/env bash
# Runs a command with a private Wine prefix ready and one wineserver kept
# for it, and stops that server at the end, however the command ends.
# Usage: with_wine.sh PREFIX SECONDS COMMAND [ARG...]
# The command gets WINEPREFIX and WINEDEBUG=-all and no display; it is
# stopped after SECONDS, early enough for the trap to run before CTest's
# own limit. SECONDS 0 runs it with no limit in the terminal's foreground,
# for a person to play (`make play-windows`): `timeout` would start it in a
# process group of its own, which the terminal stops at its first read and
# which Ctrl-C never reaches.
set -euo pipefail
limit=$2
# Wine takes only an absolute prefix; a replay line gives it from the top.
mkdir -p "$1"
prefix=$(cd "$1" && pwd)
shift 2

export WINEPREFIX=$prefix WINEDEBUG=-all
# No Mono or Gecko: the game needs neither, and their installers would ask.
export WINEDLLOVERRIDES="mscoree,mshtml="
# The menu entries and file types that wineboot's winemenubuilder writes go
# inside the prefix, not into the user's home. (Turning winemenubuilder off
# instead saves CPU at each start, but a game on Wine's console then takes
# seconds longer.)
export XDG_CONFIG_HOME=$prefix/xdg/config XDG_DATA_HOME=$prefix/xdg/data
unset DISPLAY WAYLAND_DISPLAY

# Wine's helper processes (the server, services.exe, ...) outlive a program
# and inherit its standard streams: started here with those on /dev/null,
# they cannot hold the test's output open. The server stays while the
# command runs (at most a minute more, should this script be killed).
# One left by a run that was killed outright, or still ending after the
# previous test's trap (wineserver -k gives up after some 2 s), is stopped
# first and waited for: while it lives, `wineserver -p60` starts nothing
# and exits 0, and once it is gone the first game would start a server of
# its own, holding the game's output open.
wineserver -k >/dev/null 2>&1 || true
wineserver -w
if ! wineserver -p60 </dev/null >/dev/null 2>&1; then
  echo "with_wine: wineserver would not start for $WINEPREFIX" >&2
  exit 1
fi
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
trap 'exit 130' INT TERM
# Every Wine process runs with its address space laid out the same way each
# time (setarch -R: no randomisation, inherited by all it starts). With
# randomisation a start now and then failed at once with status 1 and no
# output ("failed to map the shared user data: c0000018"): a randomly
# placed mapping already held the address that Wine's first thread needs.
norandom=(setarch "$(uname -m)" -R)
# A new prefix is made here (a costly step: the build makes the tests'
# own); an existing one is brought up to date with this Wine.
started=$SECONDS
if ! timeout 180 "${norandom[@]}" wine wineboot --init </dev/null >/dev/null 2>&1; then
  echo "with_wine: wineboot --init failed in $WINEPREFIX" >&2
  exit 1
fi
echo "with_wine: prefix ready in $((SECONDS - started)) s"
if [ "$limit" = 0 ]; then
  "${norandom[@]}" "$@"
else
  timeout --kill-after=5 "$limit" "${norandom[@]}" "$@"
fi
