#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Rasterising cost of pagecast against the same engine run directly (gs with the same nine
# arguments, one process) and against poppler's pdftoppm, one process and two (half the pages
# each, as wrappers that split pages over processes do), on a 36-page PDF at 150 and 300 DPI,
# with hyperfine. pagecast runs as it is (its instances capped by the cores it is given) and with
# PAGECAST_RENDER_INSTANCES=1 (one instance, as before it shared pages out). The machine's speed
# drifts, so hyperfine measures the contenders in short batches, round after round, and the
# ratios are taken within each round; their medians are printed, with the peak memory of one
# process of pagecast and of gs.
# Usage: bench/raster.sh [BUILD_DIR] [ROUNDS]   (needs hyperfine, gs, pdftoppm, /usr/bin/time)
set -euo pipefail
build=$(realpath "${1:-build}")
rounds=${2:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/timing.sh"

pages=36
"$build/make_test_pdf" "$work/doc.pdf" "$pages"
mkdir -p "$work/pc" "$work/one" "$work/gs" "$work/pp" "$work/pp2"
peak_kb() { /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -n 1; }
half=$((pages / 2))

echo "cores given: $(nproc)"
for dpi in 150 300; do
  pagecast="$build/pagecast $work/doc.pdf $work/pc 0 1 $dpi"
  one="env PAGECAST_RENDER_INSTANCES=1 $build/pagecast $work/doc.pdf $work/one 0 1 $dpi"
  # gs reads its first argument as an option or a file: -q stands in the program-name slot.
  gs="gs -q -dNOPAUSE -dBATCH -sDEVICE=jpeg -dJPEGQ=100 -dSAFER -r$dpi -sOutputFile=$work/gs/_%03d.jpg $work/doc.pdf"
  pdftoppm="pdftoppm -jpeg -jpegopt quality=100 -r $dpi $work/doc.pdf $work/pp/page"
  pp2="bash -c 'pdftoppm -jpeg -jpegopt quality=100 -r $dpi -f 1 -l $half $work/doc.pdf $work/pp2/page & pdftoppm -jpeg -jpegopt quality=100 -r $dpi -f $((half + 1)) -l $pages $work/doc.pdf $work/pp2/page; wait'"
  : > "$work/times"
  for round in $(seq "$rounds"); do
    hyperfine -N --style none --warmup 1 --runs 3 --export-csv "$work/round.csv" \
      -n pagecast "$pagecast" -n one "$one" -n gs "$gs" -n pdftoppm "$pdftoppm" \
      -n pdftoppm2 "$pp2" >/dev/null 2>&1
    awk -F, 'NR > 1 { m[$1] = $4 }
      END { print m["pagecast"], m["one"], m["gs"], m["pdftoppm"], m["pdftoppm2"] }' \
      "$work/round.csv" >> "$work/times"
  done
  med() { awk "{ print $1 }" "$work/times" | median; }
  # shellcheck disable=SC2016
  read -r pc on g pp p2 toGs oneToGs toPp toPp2 < <(echo \
    "$(med '$1') $(med '$2') $(med '$3') $(med '$4') $(med '$5')" \
    "$(med '$1 / $3') $(med '$2 / $3') $(med '$1 / $4') $(med '$1 / $5')")
  # shellcheck disable=SC2086
  pcKb=$(peak_kb $pagecast)
  # shellcheck disable=SC2086
  gsKb=$(peak_kb $gs)
  cmp -s "$work/pc/_001.jpg" "$work/one/_001.jpg" && cmp -s "$work/pc/_0$pages.jpg" "$work/one/_0$pages.jpg" ||
    echo "          pictures differ between pagecast and one instance!"
  awk -v dpi="$dpi" -v pc="$pc" -v on="$on" -v g="$g" -v pp="$pp" -v p2="$p2" -v a="$toGs" \
      -v o="$oneToGs" -v b="$toPp" -v c="$toPp2" -v pck="$pcKb" -v gsk="$gsKb" -v n="$rounds" 'BEGIN {
    printf "%4d DPI  median pagecast %.3f s, one instance %.3f s, gs %.3f s, pdftoppm %.3f s, 2 pdftoppm %.3f s (%d rounds)\n", dpi, pc, on, g, pp, p2, n
    printf "          pagecast/gs %.3f   one instance/gs %.3f   pagecast/pdftoppm %.3f   pagecast/2 pdftoppm %.3f\n", a, o, b, c
    printf "          peak memory of one process: pagecast %.1f MB, gs %.1f MB\n", pck / 1024, gsk / 1024 }'
done
