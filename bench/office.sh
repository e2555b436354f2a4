#!/usr/bin/env bash
# Office documents to PDF: pagecast (`1 0`, a PDF only) against `soffice --headless
# --convert-to pdf` of the same file, each with a warm profile of its own, median of five runs
# after one warm-up. Prints the medians and the ratio pagecast/soffice for each document.
# Usage: bench/office.sh [BUILD_DIR]   (needs hyperfine and LibreOffice)
set -euo pipefail
build=$(realpath "${1:-build}")
fixtures=$(realpath "$(dirname "$0")/../tests/fixtures")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/pagecast" "$work/soffice" "$work/profile"

median() { awk -F, -v name="$2" 'NR > 1 && $1 == name { print $4 }' "$1"; }

for document in report.docx workbook.xlsx slides.pptx; do
  source="$fixtures/$document"
  hyperfine --style none --warmup 1 --runs 5 --export-csv "$work/$document.csv" \
    -n pagecast "$build/pagecast $source $work/pagecast 1 0 72" \
    -n soffice "soffice -env:UserInstallation=file://$work/profile --headless --convert-to pdf --outdir $work/soffice $source" \
    >/dev/null 2>&1
  pc=$(median "$work/$document.csv" pagecast)
  so=$(median "$work/$document.csv" soffice)
  awk -v d="$document" -v pc="$pc" -v so="$so" 'BEGIN {
    printf "%-14s median pagecast %.3f s, soffice %.3f s, pagecast/soffice %.3f\n", d, pc, so, pc / so }'
done
