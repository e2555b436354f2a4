#!/usr/bin/env bash
# Rasterising cost of pagecast against the same engine run directly (gs with the same nine
# arguments) and against poppler's pdftoppm, on a 20-page PDF at 150 and 300 DPI.
# Prints the median ratios and the peak memory of pagecast and gs.
# Usage: bench/raster.sh [BUILD_DIR]   (needs hyperfine, gs, pdftoppm and /usr/bin/time)
set -euo pipefail
build=$(realpath "${1:-build}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/make_test_pdf" "$work/doc.pdf" 20
mkdir -p "$work/pc" "$work/gs" "$work/pp"

median() { awk -F, -v name="$2" 'NR > 1 && $1 == name { print $4 }' "$1"; }
peak_kb() { /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident/ { print $2 }'; }

for dpi in 150 300; do
  pagecast="$build/pagecast $work/doc.pdf $work/pc 0 1 $dpi"
  gs="gs pdf2img -dNOPAUSE -dBATCH -sDEVICE=jpeg -dJPEGQ=100 -dSAFER -r$dpi -sOutputFile=$work/gs/_%03d.jpg $work/doc.pdf"
  # gs takes its first argument as a file; the program-name slot of the library call is dropped.
  gs=${gs/gs pdf2img /gs -q }
  pdftoppm="pdftoppm -jpeg -jpegopt quality=100 -r $dpi $work/doc.pdf $work/pp/page"
  hyperfine --style none --warmup 2 --min-runs 10 --export-csv "$work/$dpi.csv" \
    -n pagecast "$pagecast" -n gs "$gs" -n pdftoppm "$pdftoppm" >/dev/null
  pc=$(median "$work/$dpi.csv" pagecast)
  g=$(median "$work/$dpi.csv" gs)
  pp=$(median "$work/$dpi.csv" pdftoppm)
  # shellcheck disable=SC2086
  pc_kb=$(peak_kb $pagecast)
  # shellcheck disable=SC2086
  gs_kb=$(peak_kb $gs)
  awk -v dpi="$dpi" -v pc="$pc" -v g="$g" -v pp="$pp" -v pck="$pc_kb" -v gsk="$gs_kb" 'BEGIN {
    printf "%4d DPI  median pagecast %.3f s, gs %.3f s, pdftoppm %.3f s\n", dpi, pc, g, pp
    printf "          pagecast/gs %.3f   pagecast/pdftoppm %.3f\n", pc / g, pc / pp
    printf "          peak memory pagecast %.1f MB, gs %.1f MB (difference %+.1f MB)\n",
           pck / 1024, gsk / 1024, (pck - gsk) / 1024 }'
done
