#!/usr/bin/env bash
# Takes a picture of the dialog in a real window under Xvfb: docs/dialog.png.
# Needs a build (scripts/build.sh), Xvfb, x11-utils and ImageMagick's import.
set -euo pipefail
cd "$(dirname "$0")/.."
exec tests/support/with-display.sh /bin/sh -c '
  build/pagecast & program=$!
  for attempt in $(seq 100); do
    geometry=$(xwininfo -name "Corvane Pagecast Tool V4" 2>/dev/null |
      awk "/Absolute upper-left X/ {x=\$4} /Absolute upper-left Y/ {y=\$4}
           /Width/ {w=\$2} /Height/ {h=\$2} END {if (w) print w \"x\" h \"+\" x \"+\" y}")
    [ -n "$geometry" ] && break
    sleep 0.1
  done
  sleep 0.5
  import -window root -crop "$geometry" +repage docs/dialog.png
  kill $program
  echo "docs/dialog.png: $geometry"
'
