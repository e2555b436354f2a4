#!/bin/sh
# Runs a command under an X display of its own. Xvfb picks a free display number itself
# (-displayfd), so that runs started side by side never race for the same one.
set -eu
number_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$number_file" 2>/dev/null &
server=$!
trap 'kill $server 2>/dev/null; wait $server 2>/dev/null; rm -f "$number_file"' EXIT INT TERM
for attempt in $(seq 100); do
  [ -s "$number_file" ] && break
  sleep 0.05
done
DISPLAY=:$(cat "$number_file")
export DISPLAY
"$@"
