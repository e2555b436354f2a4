#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Start-up cost of small documents, where starting the program is most of the work: a one-page
# PDF at 72 DPI, and a three-page one at 150 DPI, large enough in bytes for its pages to be counted
# before it is drawn (a long document's pages are shared over instances; these never are).
# pagecast against gs with the same arguments, and, given a second build (an earlier commit's, say),
# against that build too. The window layer and the office servers are modules that such a run
# never loads, and Ghostscript's library is loaded when rendering starts.
# The machine's speed drifts, so hyperfine measures the contenders in short batches, round after
# round, and the ratios are taken within each round; the medians are printed.
# Usage: bench/startup.sh [BUILD_DIR] [ROUNDS] [EARLIER_BUILD_DIR]   (needs hyperfine and gs)
set -euo pipefail
build=$(realpath "${1:-build}")
rounds=${2:-9}
earlier=${3:+$(realpath "$3")}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/timing.sh"
"$build/make_test_pdf" "$work/one.pdf" 1
"$build/make_test_pdf" "$work/three.pdf" 3
mkdir -p "$work/pc" "$work/gs" "$work/earlier"

for document in "one.pdf 72" "three.pdf 150"; do
  read -r name dpi <<<"$document"
  contenders=(-n pagecast "$build/pagecast $work/$name $work/pc 0 1 $dpi"
    -n gs "gs -q -dNOPAUSE -dBATCH -sDEVICE=jpeg -dJPEGQ=100 -dSAFER -r$dpi -sOutputFile=$work/gs/_%03d.jpg $work/$name")
  [ -n "$earlier" ] && contenders+=(-n earlier "$earlier/pagecast $work/$name $work/earlier 0 1 $dpi")
  : > "$work/times"
  for round in $(seq "$rounds"); do
    hyperfine --style none -N --warmup 2 --runs 10 --export-csv "$work/round.csv" \
      "${contenders[@]}" >/dev/null 2>&1
    awk -F, 'NR > 1 { m[$1] = $4 } END { print m["pagecast"], m["gs"], (m["earlier"] ? m["earlier"] : 1) }' \
      "$work/round.csv" >> "$work/times"
  done
  awk -v name="$name" -v dpi="$dpi" -v pc="$(awk '{ print $1 }' "$work/times" | median)" \
      -v g="$(awk '{ print $2 }' "$work/times" | median)" \
      -v r="$(awk '{ print $1 / $2 }' "$work/times" | median)" \
      -v e="$(awk '{ print $3 }' "$work/times" | median)" \
      -v re="$(awk '{ print $1 / $3 }' "$work/times" | median)" -v n="$rounds" -v has="$earlier" 'BEGIN {
    printf "%s at %d DPI: median pagecast %.1f ms, gs %.1f ms, pagecast/gs %.3f", name, dpi, pc * 1000, g * 1000, r
    if (has != "") printf ", earlier build %.1f ms, pagecast/earlier %.3f", e * 1000, re
    printf " (%d rounds)\n", n }'
done
echo "libraries pagecast loads at start: $(ldd "$build/pagecast" | wc -l)" \
  "(window toolkit: $(ldd "$build/pagecast" | grep -cE 'wx_|gtk'), UNO: $(ldd "$build/pagecast" | grep -c uno)," \
  "Ghostscript: $(ldd "$build/pagecast" | grep -c libgs), qpdf: $(ldd "$build/pagecast" | grep -c libqpdf))"
