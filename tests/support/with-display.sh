#!/bin/sh
# SPDX-License-Identifier: AGPL-3.0-or-later
# Runs a command under an X display of its own. Xvfb picks a free display number itself
# (-displayfd), so that runs started side by side never race for the same one. Keys do not repeat
# for a minute: a test's key press held long on a loaded machine types its letter once. The server
# never resets: by default it does when its last client leaves, and a program started right after
# another ended can be dropped while it does.
set -eu
number_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -ardelay 60000 -noreset -nolisten tcp 3>"$number_file" \
  2>/dev/null &
server=$!
trap 'kill $server 2>/dev/null; wait $server 2>/dev/null; rm -f "$number_file"' EXIT INT TERM
for attempt in $(seq 1200); do # up to a minute on a loaded machine
  [ -s "$number_file" ] && break
  sleep 0.05
done
DISPLAY=:$(cat "$number_file")
export DISPLAY
"$@"
