#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# The package check over a folder of real documents, with LibreOffice's own converter as the
# reference for those it refuses: a refused document that LibreOffice converts is a false
# refusal. Run as an ordinary user after scripts/build.sh bench_package_check:
#   bench/package-check-corpus.sh FOLDER
# Apache POI's test documents, for one: git show/ls-tree their test-data folder into FOLDER.
set -euo pipefail
folder=$(realpath "$1")
build=$(dirname "$0")/../build
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mapfile -t documents < <(find "$folder" -maxdepth 1 -type f | sort)
"$build/bench_package_check" "$scratch" "${documents[@]}" > "$scratch/check.txt" || true
echo "documents: ${#documents[@]}, refused: $(grep -c '^refused' "$scratch/check.txt" || true)"
sort -k2 -n -r "$scratch/check.txt" | head -3 | sed 's/^/slowest: /'
grep '^refused' "$scratch/check.txt" | while read -r _ _ document; do
  home=$(mktemp -d)
  HOME=$home timeout 120 soffice -env:UserInstallation="file://$home/profile" --headless \
    --convert-to pdf --outdir "$home/out" "$document" >/dev/null 2>&1 || true
  pdf=$(find "$home/out" -name '*.pdf' -size +0 2>/dev/null | head -1)
  if [ -n "$pdf" ]; then
    echo "FALSE REFUSAL ($(pdfinfo "$pdf" | awk '/^Pages:/{print $2}') pages): $document"
  else
    echo "refused, and LibreOffice converts it neither: $document"
  fi
  rm -rf "$home"
done
