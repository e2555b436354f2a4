#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Rasterising cost of pagecast against the same engine run directly (gs with the same nine
# arguments) and against poppler's pdftoppm, on a 20-page PDF at 150 and 300 DPI, with
# hyperfine. The machine's speed drifts, so hyperfine measures the three in short batches, round
# after round, and the ratios are taken within each round; their medians are printed, with the
# peak memory of pagecast and gs.
# Usage: bench/raster.sh [BUILD_DIR] [ROUNDS]   (needs hyperfine, gs, pdftoppm, /usr/bin/time)
set -euo pipefail
build=$(realpath "${1:-build}")
rounds=${2:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/timing.sh"

"$build/make_test_pdf" "$work/doc.pdf" 20
mkdir -p "$work/pc" "$work/gs" "$work/pp"
peak_kb() { /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -n 1; }

for dpi in 150 300; do
  pagecast="$build/pagecast $work/doc.pdf $work/pc 0 1 $dpi"
  # gs reads its first argument as an option or a file: -q stands in the program-name slot.
  gs="gs -q -dNOPAUSE -dBATCH -sDEVICE=jpeg -dJPEGQ=100 -dSAFER -r$dpi -sOutputFile=$work/gs/_%03d.jpg $work/doc.pdf"
  pdftoppm="pdftoppm -jpeg -jpegopt quality=100 -r $dpi $work/doc.pdf $work/pp/page"
  : > "$work/times"
  for round in $(seq "$rounds"); do
    hyperfine -N --style none --warmup 1 --runs 3 --export-csv "$work/round.csv" \
      -n pagecast "$pagecast" -n gs "$gs" -n pdftoppm "$pdftoppm" >/dev/null 2>&1
    awk -F, 'NR > 1 { m[$1] = $4 } END { print m["pagecast"], m["gs"], m["pdftoppm"] }' \
      "$work/round.csv" >> "$work/times"
  done
  pc=$(awk '{ print $1 }' "$work/times" | median)
  g=$(awk '{ print $2 }' "$work/times" | median)
  pp=$(awk '{ print $3 }' "$work/times" | median)
  toGs=$(awk '{ print $1 / $2 }' "$work/times" | median)
  toPp=$(awk '{ print $1 / $3 }' "$work/times" | median)
  # shellcheck disable=SC2086
  pcKb=$(peak_kb $pagecast)
  # shellcheck disable=SC2086
  gsKb=$(peak_kb $gs)
  awk -v dpi="$dpi" -v pc="$pc" -v g="$g" -v pp="$pp" -v a="$toGs" -v b="$toPp" \
      -v pck="$pcKb" -v gsk="$gsKb" -v n="$rounds" 'BEGIN {
    printf "%4d DPI  median pagecast %.3f s, gs %.3f s, pdftoppm %.3f s (%d rounds)\n", dpi, pc, g, pp, n
    printf "          pagecast/gs %.3f   pagecast/pdftoppm %.3f\n", a, b
    printf "          peak memory pagecast %.1f MB, gs %.1f MB (difference %+.1f MB)\n",
           pck / 1024, gsk / 1024, (pck - gsk) / 1024 }'
done
