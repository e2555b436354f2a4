#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Many documents at once, on 1, 2, 4 and 7 cores (those the machine has, `taskset`): a folder of
# small office documents (34 docx, 33 xlsx, 33 pptx, copies of the test documents under names of
# their own, as soffice names its PDFs by stem alone) converted to PDFs by N pagecasts at a time
# under GNU parallel, keeping LibreOffices for the next document (PAGECAST_OFFICE_KEEP), against
# N `soffice --headless --convert-to pdf` calls at once, each given a share of the folder and a
# profile of its own, and against one soffice call for the whole folder. soffice's profiles record
# that this LibreOffice version has started before, as pagecast's do. Pagecast has a cache folder
# of its own whose profiles are warm; every run starts with no LibreOffice kept, as every soffice
# call starts one, and those it kept are ended after it. The contenders run in turn, round after
# round; prints the median of each, the median of each round's ratios, and the failures that the
# job log or soffice's output shows.
# Usage: bench/batch.sh [BUILD_DIR] [ROUNDS] [DOCUMENTS] [CORES...]
#   (needs LibreOffice, GNU parallel and taskset; CORES default to 1 2 4 7)
set -euo pipefail
build=$(realpath "${1:-build}")
rounds=${2:-3}
documents=${3:-100}
shift $(($# < 3 ? $# : 3))
wanted=("${@:-1 2 4 7}")
read -r -a wanted <<< "${wanted[*]}"
fixtures=$(realpath "$(dirname "$0")/../tests/fixtures")
work=$(mktemp -d)
trap 'end_kept; rm -rf "$work"' EXIT
mkdir -p "$work/documents" "$work/out" "$work/cache"

source "$(dirname "$0")/timing.sh"

cores=()
for n in "${wanted[@]}"; do
  [ "$n" -le "$(nproc)" ] && cores+=("$n")
done

# docx, xlsx and pptx in turn, so that the kinds are a third each.
kinds=(report.docx workbook.xlsx slides.pptx)
for i in $(seq 0 $((documents - 1))); do
  fixture=${kinds[$((i % 3))]}
  cp "$fixtures/$fixture" "$work/documents/${fixture%.*}-$i.${fixture##*.}"
done
count=$(find "$work/documents" -type f | wc -l)

on() { taskset -c "0-$(($1 - 1))" "${@:2}"; }
# N pagecasts at a time on N cores, keeping LibreOffices for 10 s; each document's exit code
# lands in the job log.
pagecasts() {
  rm -rf "$work/out" && mkdir "$work/out"
  XDG_CACHE_HOME="$work/cache" PAGECAST_OFFICE_KEEP="${2:-10}" \
    on "$1" parallel --jobs "$1" --joblog "$work/joblog-$1" \
    "$build/pagecast" {} "$work/out" 1 0 72 ::: "$work/documents"/*
}
# The LibreOffices kept on the benchmark's own profiles, found by the profile in their command
# line and ended by their ids.
end_kept() {
  local pattern="UserInstallation=file://$work/cache/pagecast/profile-" pids
  pids=$(pgrep -f -- "$pattern") || return 0
  kill -KILL $pids 2>/dev/null || true
  while pgrep -f -- "$pattern" > /dev/null; do sleep 0.05; done
}
# A profile that records this LibreOffice version, made by a first call.
recorded_profile() {
  local profile="$work/recorded-$1" version
  [ -e "$profile/user" ] && return 0
  soffice "-env:UserInstallation=file://$profile" --headless --convert-to pdf \
    --outdir "$work/out" "$fixtures/report.docx" > /dev/null 2>&1 || true
  version=$(soffice --version | awk 'NR == 1 { split($2, v, "."); print v[1] "." v[2] }')
  sed -i "s#</oor:items>#<item oor:path=\"/org.openoffice.Setup/Product\"><prop oor:name=\"ooSetupLastVersion\" oor:op=\"fuse\"><value>$version</value></prop></item></oor:items>#" \
    "$profile/user/registrymodifications.xcu"
}
# N soffice calls at once on N cores, the documents dealt out among them, a profile each.
soffice_shares() {
  local n=$1 all=("$work/documents"/*) share status=0 pids=()
  rm -rf "$work/out" && mkdir "$work/out"
  for share in $(seq 0 $((n - 1))); do
    local mine=()
    for i in "${!all[@]}"; do
      [ $((i % n)) = "$share" ] && mine+=("${all[$i]}")
    done
    on "$n" soffice "-env:UserInstallation=file://$work/recorded-$share" --headless \
      --convert-to pdf --outdir "$work/out" "${mine[@]}" > "$work/soffice-$share.log" 2>&1 &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || status=$?; done
  return "$status"
}
# One soffice call for the whole folder on N cores.
soffice_one() {
  rm -rf "$work/out" && mkdir "$work/out"
  on "$1" soffice "-env:UserInstallation=file://$work/recorded-0" --headless --convert-to pdf \
    --outdir "$work/out" "$work/documents"/* > "$work/soffice-one.log" 2>&1
}
log_failures() { awk -F '\t' 'NR > 1 && ($7 != 0 || $8 != 0)' "$work/joblog-$1" | wc -l; }
pdf_failures() { echo $((count - $(find "$work/out" -name '*.pdf' | wc -l))); }

load=$(uptime)
# Warm-up: as many pagecasts at once as the most cores warm their profiles; soffice's profiles
# record the version.
most=${cores[-1]}
pagecasts "$most" 0 > /dev/null 2>&1 || true
for share in $(seq 0 $((most - 1))); do recorded_profile "$share"; done

: > "$work/times"
: > "$work/failures"
for round in $(seq "$rounds"); do
  line=""
  failures=""
  for n in "${cores[@]}"; do
    line+="$(seconds pagecasts "$n") "
    failures+="$(log_failures "$n") "
    end_kept
    line+="$(seconds soffice_shares "$n") "
    failures+="$(pdf_failures) "
    line+="$(seconds soffice_one "$n") "
    failures+="$(pdf_failures) "
  done
  echo "$line" >> "$work/times"
  echo "$failures" >> "$work/failures"
done

echo "$count documents, $rounds rounds, cores ${cores[*]} of $(nproc); before: $load"
echo "after: $(uptime)"
column=0
for n in "${cores[@]}"; do
  for what in "pagecast -j$n, KEEP" "$n soffice calls, a share each" "one soffice call"; do
    column=$((column + 1))
    time=$(awk -v c="$column" '{ print $c }' "$work/times" | median)
    failed=$(awk -v c="$column" '{ s += $c } END { print s }' "$work/failures")
    spread=$(awk -v c="$column" 'NR == 1 || $c < lo { lo = $c } NR == 1 || $c > hi { hi = $c } END { printf "%.2f to %.2f", lo, hi }' "$work/times")
    printf "%d cores: %-30s median %6.2f s (%s), %6.0f documents a minute, %d failed\n" "$n" \
      "$what" "$time" "$spread" "$(awk -v n="$count" -v t="$time" 'BEGIN { print 60 * n / t }')" \
      "$failed"
  done
done
# The targets, as the median of each round's ratio (rounds share the machine's load): N
# pagecasts against N soffice calls (at most 1.0), and on one core against one soffice call (at
# most 0.85).
ratios() { awk -v a="$1" -v b="$2" '{ printf "%.2f\n", $a / $b }' "$work/times"; }
column=0
for n in "${cores[@]}"; do
  p=$((column + 1)) s=$((column + 2)) o=$((column + 3))
  printf "%d cores: pagecast / %d soffice calls median %.2f (target 1.0 or less), rounds %s\n" \
    "$n" "$n" "$(ratios "$p" "$s" | median)" "$(ratios "$p" "$s" | tr '\n' ' ')"
  printf "%d cores: pagecast / one soffice call median %.2f%s, rounds %s\n" "$n" \
    "$(ratios "$p" "$o" | median)" "$([ "$n" = 1 ] && echo " (target 0.85 or less)")" \
    "$(ratios "$p" "$o" | tr '\n' ' ')"
  column=$((column + 3))
done
