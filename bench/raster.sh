#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Rasterising cost of pagecast against the same engine run directly: gs with the same nine
# arguments in one process, and K gs processes that split the pages between them
# (-dFirstPage/-dLastPage, as wrappers that split pages over processes do), on a 36-page PDF at
# 150 and 300 DPI, with hyperfine. Everything runs on the first K cores (taskset), K = 7 where
# the machine has them, else every core it has (and it says so: the 7-core targets are for a
# machine that has seven). pagecast runs as it is (its instances taken from the idle cores),
# with PAGECAST_RENDER_INSTANCES=K, and with 1 (one instance, as before it shared pages out).
# The machine's speed drifts, so hyperfine measures the contenders in short batches, round after
# round, and the ratios are taken within each round; their medians are printed, with the peak
# memory of one process of pagecast and of gs. With "long" as the third argument it also draws
# 10,000 one-inch pages at 150 DPI shared and with one instance, once each.
# Usage: bench/raster.sh [BUILD_DIR] [ROUNDS] [long]   (needs hyperfine, gs, taskset, /usr/bin/time)
set -euo pipefail
build=$(realpath "${1:-build}")
rounds=${2:-7}
long=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/timing.sh"

pages=36
"$build/make_test_pdf" "$work/doc.pdf" "$pages"
mkdir -p "$work/pc" "$work/pck" "$work/one" "$work/gs" "$work/split"
peak_kb() { /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -n 1; }

cores=$(nproc)
k=$((cores < 7 ? cores : 7))
on="taskset -c 0-$((k - 1))"
if ((k < 7)); then
  echo "cores used: $k (all this machine has; the 7-core targets need a machine with seven)"
else
  echo "cores used: 7 of $cores"
fi
# The pages split as evenly as can be over K gs processes, the first taking one more.
split_gs() {
  local dpi=$1 out=$2 first=1 command=""
  for ((i = 0; i < k; i++)); do
    local size=$((pages / k + (i < pages % k ? 1 : 0)))
    ((size > 0)) || continue
    command+="gs -q -dNOPAUSE -dBATCH -sDEVICE=jpeg -dJPEGQ=100 -dSAFER -r$dpi -dFirstPage=$first -dLastPage=$((first + size - 1)) -sOutputFile=$out/_${i}_%03d.jpg $work/doc.pdf & "
    first=$((first + size))
  done
  echo "bash -c '${command}wait'"
}

for dpi in 150 300; do
  pagecast="$on $build/pagecast $work/doc.pdf $work/pc 0 1 $dpi"
  pck="$on env PAGECAST_RENDER_INSTANCES=$k $build/pagecast $work/doc.pdf $work/pck 0 1 $dpi"
  one="$on env PAGECAST_RENDER_INSTANCES=1 $build/pagecast $work/doc.pdf $work/one 0 1 $dpi"
  # gs reads its first argument as an option or a file: -q stands in the program-name slot.
  gs="$on gs -q -dNOPAUSE -dBATCH -sDEVICE=jpeg -dJPEGQ=100 -dSAFER -r$dpi -sOutputFile=$work/gs/_%03d.jpg $work/doc.pdf"
  split="$on $(split_gs "$dpi" "$work/split")"
  : > "$work/times"
  for round in $(seq "$rounds"); do
    hyperfine -N --style none --warmup 1 --runs 3 --export-csv "$work/round.csv" \
      -n pagecast "$pagecast" -n pck "$pck" -n one "$one" -n gs "$gs" -n split "$split" \
      >/dev/null 2>&1
    awk -F, 'NR > 1 { m[$1] = $4 }
      END { print m["pagecast"], m["pck"], m["one"], m["gs"], m["split"] }' \
      "$work/round.csv" >> "$work/times"
  done
  med() { awk "{ print $1 }" "$work/times" | median; }
  # shellcheck disable=SC2016
  read -r pc pk on1 g sp toGs kToGs oneToGs toSplit kToSplit < <(echo \
    "$(med '$1') $(med '$2') $(med '$3') $(med '$4') $(med '$5')" \
    "$(med '$1 / $4') $(med '$2 / $4') $(med '$3 / $4') $(med '$1 / $5') $(med '$2 / $5')")
  # shellcheck disable=SC2086
  pcKb=$(peak_kb $pagecast)
  # shellcheck disable=SC2086
  gsKb=$(peak_kb $gs)
  for name in _001.jpg "_0$pages.jpg"; do
    cmp -s "$work/pc/$name" "$work/one/$name" && cmp -s "$work/pck/$name" "$work/one/$name" ||
      echo "          pictures differ between pagecast and one instance!"
  done
  awk -v dpi="$dpi" -v k="$k" -v pc="$pc" -v pk="$pk" -v on1="$on1" -v g="$g" -v sp="$sp" \
      -v a="$toGs" -v ak="$kToGs" -v o="$oneToGs" -v b="$toSplit" -v bk="$kToSplit" \
      -v pck="$pcKb" -v gsk="$gsKb" -v n="$rounds" 'BEGIN {
    printf "%4d DPI  median pagecast %.3f s, %d instances %.3f s, one instance %.3f s, gs %.3f s, %d split gs %.3f s (%d rounds)\n", dpi, pc, k, pk, on1, g, k, sp, n
    printf "          pagecast/gs %.3f   %d instances/gs %.3f   one instance/gs %.3f   pagecast/split gs %.3f   %d instances/split gs %.3f\n", a, k, ak, o, b, k, bk
    printf "          peak memory of one process: pagecast %.1f MB, gs %.1f MB\n", pck / 1024, gsk / 1024 }'
done

if [[ $long == long ]]; then
  "$build/make_test_pdf" "$work/long.pdf" 10000 72 72
  mkdir -p "$work/long-pc" "$work/long-one"
  shared=$(seconds $on "$build/pagecast" "$work/long.pdf" "$work/long-pc" 0 1 150)
  single=$(seconds $on env PAGECAST_RENDER_INSTANCES=1 "$build/pagecast" "$work/long.pdf" "$work/long-one" 0 1 150)
  echo "10,000 one-inch pages at 150 DPI: pagecast $shared s, one instance $single s"
fi
