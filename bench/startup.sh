#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Start-up cost: a one-page PDF at 72 DPI, where starting the program is most of the work.
# pagecast against gs with the same arguments; the window layer and the office servers are
# modules that such a run never loads, and Ghostscript's library is loaded when rendering starts.
# The machine's speed drifts, so hyperfine measures the two in short batches, round after round,
# and the ratio is taken within each round; the medians are printed.
# Usage: bench/startup.sh [BUILD_DIR] [ROUNDS]   (needs hyperfine and gs)
set -euo pipefail
build=$(realpath "${1:-build}")
rounds=${2:-9}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/timing.sh"
"$build/make_test_pdf" "$work/one.pdf" 1
mkdir -p "$work/pc" "$work/gs"

: > "$work/times"
for round in $(seq "$rounds"); do
  hyperfine --style none -N --warmup 2 --runs 10 --export-csv "$work/round.csv" \
    -n pagecast "$build/pagecast $work/one.pdf $work/pc 0 1 72" \
    -n gs "gs -q -dNOPAUSE -dBATCH -sDEVICE=jpeg -dJPEGQ=100 -dSAFER -r72 -sOutputFile=$work/gs/_%03d.jpg $work/one.pdf" \
    >/dev/null 2>&1
  awk -F, 'NR > 1 { m[$1] = $4 } END { print m["pagecast"], m["gs"] }' "$work/round.csv" \
    >> "$work/times"
done
awk -v pc="$(awk '{ print $1 }' "$work/times" | median)" \
    -v g="$(awk '{ print $2 }' "$work/times" | median)" \
    -v r="$(awk '{ print $1 / $2 }' "$work/times" | median)" -v n="$rounds" 'BEGIN {
  printf "one page at 72 DPI: median pagecast %.1f ms, gs %.1f ms, pagecast/gs %.3f (%d rounds)\n",
         pc * 1000, g * 1000, r, n }'
echo "libraries pagecast loads at start: $(ldd "$build/pagecast" | wc -l)" \
  "(window toolkit: $(ldd "$build/pagecast" | grep -cE 'wx_|gtk'), UNO: $(ldd "$build/pagecast" | grep -c uno)," \
  "Ghostscript: $(ldd "$build/pagecast" | grep -c libgs))"
