#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Office documents to PDF: pagecast (`1 0`, a PDF only) against `soffice --headless
# --convert-to pdf` of the same file, each with a warm profile of its own. They run in turn,
# round after round, so that a drift of the machine's speed touches all alike; each is timed
# alone. Prints the medians and the median of the per-round ratios pagecast/soffice.
# soffice runs twice: with its profile as soffice leaves it, and with a profile that records that
# this LibreOffice version has started before (as pagecast's profiles do), which spares
# LibreOffice its graphics self-tests at start.
# Usage: bench/office.sh [BUILD_DIR] [ROUNDS]   (needs LibreOffice)
set -euo pipefail
build=$(realpath "${1:-build}")
rounds=${2:-7}
fixtures=$(realpath "$(dirname "$0")/../tests/fixtures")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/pagecast" "$work/soffice" "$work/profile" "$work/recorded"

source "$(dirname "$0")/timing.sh"

for document in report.docx workbook.xlsx slides.pptx; do
  source="$fixtures/$document"
  pagecast=("$build/pagecast" "$source" "$work/pagecast" 1 0 72)
  soffice=(soffice "-env:UserInstallation=file://$work/profile" --headless --convert-to pdf
           --outdir "$work/soffice" "$source")
  recorded=(soffice "-env:UserInstallation=file://$work/recorded" --headless --convert-to pdf
            --outdir "$work/soffice" "$source")
  "${pagecast[@]}" >/dev/null 2>&1; "${soffice[@]}" >/dev/null 2>&1 # warm-up
  if [ ! -e "$work/recorded/user" ]; then
    "${recorded[@]}" >/dev/null 2>&1
    version=$(soffice --version | awk 'NR == 1 { split($2, v, "."); print v[1] "." v[2] }')
    sed -i "s#</oor:items>#<item oor:path=\"/org.openoffice.Setup/Product\"><prop oor:name=\"ooSetupLastVersion\" oor:op=\"fuse\"><value>$version</value></prop></item></oor:items>#" \
      "$work/recorded/user/registrymodifications.xcu"
  fi
  : > "$work/times"
  for round in $(seq "$rounds"); do
    echo "$(seconds "${pagecast[@]}") $(seconds "${soffice[@]}") $(seconds "${recorded[@]}")" \
      >> "$work/times"
  done
  pc=$(awk '{ print $1 }' "$work/times" | median)
  so=$(awk '{ print $2 }' "$work/times" | median)
  re=$(awk '{ print $3 }' "$work/times" | median)
  ratio=$(awk '{ print $1 / $2 }' "$work/times" | median)
  ratioRecorded=$(awk '{ print $1 / $3 }' "$work/times" | median)
  printf "%-14s median pagecast %.3f s, soffice %.3f s (version recorded: %.3f s)\n" \
    "$document" "$pc" "$so" "$re"
  printf "%-14s pagecast/soffice %.3f (version recorded: %.3f), %d rounds\n" \
    "" "$ratio" "$ratioRecorded" "$rounds"
done
