#!/usr/bin/env bash
# Office documents to PDF: pagecast (`1 0`, a PDF only) against `soffice --headless
# --convert-to pdf` of the same file, each with a warm profile of its own. The two run in turn,
# round after round, so that a drift of the machine's speed touches both alike; each is timed
# alone. Prints the medians and the median of the per-round ratios pagecast/soffice.
# Usage: bench/office.sh [BUILD_DIR] [ROUNDS]   (needs LibreOffice)
set -euo pipefail
build=$(realpath "${1:-build}")
rounds=${2:-7}
fixtures=$(realpath "$(dirname "$0")/../tests/fixtures")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/pagecast" "$work/soffice" "$work/profile"

seconds() { # runs the command, prints how long it took
  local start=$EPOCHREALTIME
  "$@" >/dev/null 2>&1
  awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f\n", b - a }'
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

for document in report.docx workbook.xlsx slides.pptx; do
  source="$fixtures/$document"
  pagecast=("$build/pagecast" "$source" "$work/pagecast" 1 0 72)
  soffice=(soffice "-env:UserInstallation=file://$work/profile" --headless --convert-to pdf
           --outdir "$work/soffice" "$source")
  "${pagecast[@]}" >/dev/null 2>&1; "${soffice[@]}" >/dev/null 2>&1 # warm-up
  : > "$work/times"
  for round in $(seq "$rounds"); do
    echo "$(seconds "${pagecast[@]}") $(seconds "${soffice[@]}")" >> "$work/times"
  done
  pc=$(awk '{ print $1 }' "$work/times" | median)
  so=$(awk '{ print $2 }' "$work/times" | median)
  ratio=$(awk '{ print $1 / $2 }' "$work/times" | median)
  printf "%-14s median pagecast %.3f s, soffice %.3f s, pagecast/soffice %.3f (%d rounds)\n" \
    "$document" "$pc" "$so" "$ratio" "$rounds"
done
