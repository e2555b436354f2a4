#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Runs a command (the test suite) and fails when it left anything in /tmp, or created or changed
# the user's own LibreOffice profiles of Pagecast (${XDG_CACHE_HOME:-~/.cache}/pagecast).
#
# As root the command runs in a mount namespace of its own, where /tmp (with the X server's
# folders that a running system has) and the profiles' folder, if there is one, are empty file
# systems of its own: whatever is in them afterwards is the command's, whatever else runs on the
# machine. A clone under /tmp stays where it is in that empty /tmp (its folder there is mounted
# back), and all else in /tmp counts. Otherwise what is new in /tmp and belongs to the user
# counts, and the profiles' folder (or its absence) is compared before and after.
set -euo pipefail
# The clone's own folder directly in /tmp, when it lies there.
clone=$(cd "$(dirname "$0")/.." && pwd -P)
kept=""
case $clone in
/tmp/*)
  kept=${clone#/tmp/}
  kept=${kept%%/*}
  ;;
esac
cache="${XDG_CACHE_HOME:-$HOME/.cache}/pagecast"
listing() {
  if [ -e "$cache" ]; then find "$cache" -printf '%p %y %m %U %s %T@ %C@\n' | sort; else echo none; fi
}
before=$(listing)

status=0
private_cache=no
if [ "$(id -u)" -eq 0 ] &&
  unshare --mount --propagation private mount -t tmpfs leaves-nothing /tmp 2>/dev/null; then
  [ ! -d "$cache" ] || private_cache=yes
  unshare --mount --propagation private bash -c '
    cache=$1
    kept=$2
    shift 2
    # The clone, held open while the empty /tmp goes over it, and mounted back in its place.
    [ -z "$kept" ] || exec 9< "/tmp/$kept"
    mount -t tmpfs -o mode=1777 leaves-nothing /tmp
    mkdir -m 1777 /tmp/.X11-unix /tmp/.ICE-unix
    if [ -n "$kept" ]; then
      mkdir "/tmp/$kept"
      # Taken as it stands: mount would otherwise resolve the name in the empty /tmp.
      mount --no-canonicalize --bind /proc/self/fd/9 "/tmp/$kept"
      exec 9<&-
    fi
    [ ! -d "$cache" ] || mount -t tmpfs -o mode=700 leaves-nothing "$cache"
    status=0
    "$@" || status=$?
    others=(! -path ./.X11-unix ! -path ./.ICE-unix)
    [ -z "$kept" ] || others+=(! -path "./$kept" ! -path "./$kept/*")
    left=$(cd /tmp && find . -mindepth 1 "${others[@]}" | sort)
    if [ -n "$left" ]; then
      printf "leaves-nothing: left in /tmp:\n%s\n" "$left" >&2
      [ "$status" -ne 0 ] || status=1
    fi
    if [ -d "$cache" ] && [ -n "$(ls -A "$cache")" ]; then
      printf "leaves-nothing: written into %s:\n%s\n" "$cache" "$(ls -A "$cache")" >&2
      [ "$status" -ne 0 ] || status=1
    fi
    exit "$status"' leaves-nothing "$cache" "$kept" "$@" || status=$?
else
  ours() { find /tmp -mindepth 1 -maxdepth 1 -user "$(id -u)" | sort; }
  tmp_before=$(ours)
  "$@" || status=$?
  left=$(comm -13 <(echo "$tmp_before") <(ours))
  if [ -n "$left" ]; then
    printf "leaves-nothing: new in /tmp (other programs of yours may have made some):\n%s\n" \
      "$left" >&2
    [ "$status" -ne 0 ] || status=1
  fi
fi

if [ "$private_cache" = no ] && [ "$(listing)" != "$before" ]; then
  echo "leaves-nothing: $cache was created or changed:" >&2
  diff <(echo "$before") <(listing) >&2 || true
  [ "$status" -ne 0 ] || status=1
fi
exit "$status"
