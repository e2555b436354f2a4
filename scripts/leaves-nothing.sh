#!/usr/bin/env bash
# Runs a command (the test suite) and fails when it left anything in /tmp, or created or changed
# the user's own LibreOffice profiles of Pagecast. As root the command gets a /tmp of its own (an
# empty file system mounted in a mount namespace of its own, with the X server's folders that a
# running system has), so that whatever is left there is the command's, whatever else runs on
# the machine. Otherwise what is new in /tmp and belongs to the user counts.
set -euo pipefail
cache="${XDG_CACHE_HOME:-$HOME/.cache}/pagecast"
profiles() {
  if [ -e "$cache" ]; then find "$cache" -printf '%p %y %m %U %s %T@ %C@\n' | sort; else echo none; fi
}
before=$(profiles)

status=0
if [ "$(id -u)" -eq 0 ] && unshare --mount --propagation private true 2>/dev/null; then
  unshare --mount --propagation private bash -c '
    mount -t tmpfs -o mode=1777 leaves-nothing /tmp
    mkdir -m 1777 /tmp/.X11-unix /tmp/.ICE-unix
    status=0
    "$@" || status=$?
    left=$(cd /tmp && find . -mindepth 1 ! -path ./.X11-unix ! -path ./.ICE-unix | sort)
    if [ -n "$left" ]; then
      printf "leaves-nothing: left in /tmp:\n%s\n" "$left" >&2
      [ "$status" -ne 0 ] || status=1
    fi
    exit "$status"' leaves-nothing "$@" || status=$?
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

if [ "$(profiles)" != "$before" ]; then
  echo "leaves-nothing: $cache was created or changed:" >&2
  diff <(echo "$before") <(profiles) >&2 || true
  [ "$status" -ne 0 ] || status=1
fi
exit "$status"
