#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Takes the README's pictures of the dialog in a real window, as a person on a Chinese system sees
# it: docs/dialog.png (the dialog as it opens) and docs/failure.png (the failure box over it).
# The program is installed at a neutral place, /opt/pagecast/, for the time of the pictures, and
# openbox draws the caption and the frame.
# Needs a build (scripts/build.sh) and what scripts/install-deps.sh installs; runs as root or
# through sudo, for /opt.
set -euo pipefail
cd "$(dirname "$0")/.."
prefix=/opt/pagecast
documents=/tmp/pagecast-docs
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)

for folder in "$prefix" "$documents"; do
  if [ -e "$folder" ]; then
    echo "$0: $folder already exists; the pictures are taken with folders of their own" >&2
    exit 1
  fi
done
work=$(mktemp -d)
cleanup() {
  "${as_root[@]}" rm -rf "$prefix"
  rm -rf "$work" "$documents"
}
trap cleanup EXIT
"${as_root[@]}" install -d "$prefix"
"${as_root[@]}" install -m 755 build/pagecast build/pagecast-window.so build/pagecast-office.so \
  "$prefix"/

# Openbox keeps its buttons whatever a window asks for; the dialog asks for the close box only,
# so the frame shows the window menu, the caption and the close box.
sed 's|<titleLayout>.*</titleLayout>|<titleLayout>NLC</titleLayout>|' /etc/xdg/openbox/rc.xml \
  >"$work/rc.xml"
# A damaged PDF: a person picks it, Ghostscript refuses it, and the failure box shows.
mkdir "$documents"
printf 'not a PDF\n' >"$documents/report.pdf"

export PICTURES="$PWD/docs" PREFIX="$prefix" WORK="$work" DOCUMENTS="$documents"
tests/support/with-display.sh /bin/bash -c '
  set -euo pipefail
  export LANG=zh_CN.UTF-8 LC_ALL= LANGUAGE= GSETTINGS_BACKEND=memory
  openbox --config-file "$WORK/rc.xml" >/dev/null 2>&1 & wm=$!
  trap "kill $wm 2>/dev/null || true" EXIT
  for attempt in $(seq 300); do # the window manager first, so that it frames the dialog
    xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id" && break
    sleep 0.1
  done
  "$PREFIX/pagecast" & program=$!
  trap "kill $program $wm 2>/dev/null || true" EXIT

  window() { # the id of the visible window with exactly this title, once it shows
    for attempt in $(seq 300); do
      id=$(xdotool search --onlyvisible --name "^$1\$" | head -n 1 || true)
      [ -n "$id" ] && { echo "$id"; return; }
      sleep 0.1
    done
    echo "no window \"$1\"" >&2
    return 1
  }
  settled() { # waits until two pictures of the screen one after the other agree
    previous=
    for attempt in $(seq 100); do
      sleep 0.3
      now=$(import -window root rgb:- | md5sum)
      [ "$now" = "$previous" ] && return
      previous=$now
    done
  }
  frame() { # the window with its frame: size and place on the screen, as WxH+X+Y
    read -r x y width height < <(xwininfo -id "$1" | awk "/Absolute upper-left X/ {x=\$4}
      /Absolute upper-left Y/ {y=\$4} /Width/ {w=\$2} /Height/ {h=\$2} END {print x, y, w, h}")
    read -r left right top bottom < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed "s/.*= //; s/,//g")
    echo "$((width + left + right))x$((height + top + bottom))+$((x - left))+$((y - top))"
  }

  dialog=$(window "Corvane Pagecast Tool V4")
  xdotool windowactivate --sync "$dialog" # the active window, as the one a person works in
  settled
  geometry=$(frame "$dialog")
  import -window root -crop "$geometry" +repage "$PICTURES/dialog.png"

  # The source typed with real keys, then Return, as a person does it.
  eval "$(xdotool getwindowgeometry --shell "$dialog")"
  xdotool mousemove --window "$dialog" $((WIDTH * 131 / 342)) $((HEIGHT * 27 / 108)) click 1
  xdotool type --delay 20 "$DOCUMENTS/report.pdf"
  xdotool key Return
  window "错误" >/dev/null
  settled
  import -window root -crop "$geometry" +repage "$PICTURES/failure.png"
  xdotool key Return
  echo "docs/dialog.png and docs/failure.png: $geometry"
'
