#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# The first conversion on a brand-new machine: pagecast with a cache folder that holds no profile
# yet, so that LibreOffice makes one, against the conversion right after it on the now warm
# profile. Each round starts from an empty cache folder; the two are timed in turn. Prints the
# medians and the median of the per-round differences.
# Usage: bench/first-start.sh [BUILD_DIR] [ROUNDS] [DOCUMENT]   (needs LibreOffice)
set -euo pipefail
build=$(realpath "${1:-build}")
rounds=${2:-7}
document=$(realpath "${3:-$(dirname "$0")/../tests/fixtures/report.docx}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/out"

source "$(dirname "$0")/timing.sh"

: > "$work/times"
for round in $(seq "$rounds"); do
  rm -rf "$work/cache"
  mkdir "$work/cache"
  first=$(XDG_CACHE_HOME="$work/cache" seconds "$build/pagecast" "$document" "$work/out" 1 0 72)
  # The LibreOffice of the first conversion may still be finishing: the second waits for it, as
  # a conversion right after another does.
  warm=$(XDG_CACHE_HOME="$work/cache" seconds "$build/pagecast" "$document" "$work/out" 1 0 72)
  echo "$first $warm" >> "$work/times"
done
printf "%s: median first conversion %.3f s, the one after it %.3f s, difference %.3f s, %d rounds\n" \
  "$(basename "$document")" "$(awk '{ print $1 }' "$work/times" | median)" \
  "$(awk '{ print $2 }' "$work/times" | median)" \
  "$(awk '{ print $1 - $2 }' "$work/times" | median)" "$rounds"
