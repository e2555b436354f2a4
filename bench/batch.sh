#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Many documents at once: a folder of office documents (the test documents, copied under names of
# their own) converted to PDFs by 1, 2 and 4 pagecasts at a time under GNU parallel, and by a loop
# of single conversions, each with a LibreOffice per document and with LibreOffices kept for the
# next document (PAGECAST_OFFICE_KEEP), against one `soffice --headless --convert-to pdf` call for
# the whole folder. Pagecast has a cache folder of its own whose profiles are warm; every run that
# keeps LibreOffices starts with none kept, and those it kept are ended after it, except that two
# pagecasts at a time run once more while theirs are still kept. soffice runs with its profile as
# soffice leaves it and with a profile that records that this LibreOffice version has started
# before (as pagecast's profiles do); two soffice calls at once, each given half of the folder on
# such a profile, show the least that two LibreOffices take. The contenders run in turn, round
# after round; prints the median documents per minute of each and the failures that the job log
# or soffice's output shows.
# Usage: bench/batch.sh [BUILD_DIR] [ROUNDS] [COPIES]   (needs LibreOffice and GNU parallel)
set -euo pipefail
build=$(realpath "${1:-build}")
rounds=${2:-3}
copies=${3:-4}
fixtures=$(realpath "$(dirname "$0")/../tests/fixtures")
work=$(mktemp -d)
trap 'end_kept; rm -rf "$work"' EXIT
mkdir -p "$work/documents" "$work/out" "$work/cache" "$work/profile" "$work/recorded" \
  "$work/recorded-2"

source "$(dirname "$0")/timing.sh"

# The office documents of the tests of the kinds pagecast converts (the password-protected one
# aside: it fails by design), each copy with a stem of its own, since soffice names its PDFs by
# the stem alone.
for copy in $(seq "$copies"); do
  for document in report.doc report.docx workbook.xls workbook.xlsx slides.ppt slides.pptx; do
    cp "$fixtures/$document" "$work/documents/${document%.*}-${document##*.}-$copy.${document##*.}"
  done
done
count=$(find "$work/documents" -type f | wc -l)

# One batch of pagecasts, JOBS at a time; each document's exit code lands in the job log. With a
# second argument, LibreOffices are kept for that many seconds.
pagecasts() {
  rm -rf "$work/out" && mkdir "$work/out"
  XDG_CACHE_HOME="$work/cache" PAGECAST_OFFICE_KEEP="${2:-0}" \
    parallel --jobs "$1" --joblog "$work/joblog-$1-${2:-0}" \
    "$build/pagecast" {} "$work/out" 1 0 72 ::: "$work/documents"/*
}
# One conversion after another, as a caller converting one upload at a time does; the exit codes
# land in a log of the same columns as a job log's.
single_loop() {
  rm -rf "$work/out" && mkdir "$work/out"
  local log="$work/joblog-loop-${1:-0}"
  printf 'Seq\tHost\tStarttime\tJobRuntime\tSend\tReceive\tExitval\tSignal\tCommand\n' > "$log"
  for document in "$work/documents"/*; do
    local status=0
    XDG_CACHE_HOME="$work/cache" PAGECAST_OFFICE_KEEP="${1:-0}" \
      "$build/pagecast" "$document" "$work/out" 1 0 72 || status=$?
    printf '0\t:\t0\t0\t0\t0\t%d\t0\t%s\n' "$status" "$document" >> "$log"
  done
}
# The LibreOffices kept on the benchmark's own profiles, found by the profile in their command
# line and ended by their ids.
end_kept() {
  local pattern="UserInstallation=file://$work/cache/pagecast/profile-" pids
  pids=$(pgrep -f -- "$pattern") || return 0
  kill -KILL $pids 2>/dev/null || true
  while pgrep -f -- "$pattern" > /dev/null; do sleep 0.05; done
}
soffice_batch() {
  rm -rf "$work/out" && mkdir "$work/out"
  soffice "-env:UserInstallation=file://$work/$1" --headless --convert-to pdf \
    --outdir "$work/out" "${@:2}" > "$work/soffice-$1.log" 2>&1
}
soffice_all() { soffice_batch "$1" "$work/documents"/*; }
# The least that two LibreOffices at once can take for the folder, whatever drives them: two
# soffice calls on version-recorded profiles, each given half of the documents.
soffice_halves() {
  local documents=("$work/documents"/*) half status=0
  half=$((${#documents[@]} / 2))
  rm -rf "$work/out" && mkdir "$work/out"
  soffice "-env:UserInstallation=file://$work/recorded" --headless --convert-to pdf \
    --outdir "$work/out" "${documents[@]:0:half}" > "$work/soffice-half-1.log" 2>&1 &
  soffice "-env:UserInstallation=file://$work/recorded-2" --headless --convert-to pdf \
    --outdir "$work/out" "${documents[@]:half}" > "$work/soffice-half-2.log" 2>&1 || status=$?
  wait $! || status=$?
  return "$status"
}
# Documents without an exit status of 0 in the job log, or PDFs soffice did not write.
log_failures() { awk -F '\t' 'NR > 1 && ($7 != 0 || $8 != 0)' "$work/joblog-$1" | wc -l; }
soffice_failures() { echo $((count - $(find "$work/out" -name '*.pdf' | wc -l))); }

load=$(cut -d ' ' -f 1-3 /proc/loadavg)
# Warm-up: four at once warm all four of pagecast's profiles; soffice makes its profiles, and two
# of them record the version.
pagecasts 4 >/dev/null 2>&1 || true
soffice_all profile || true
soffice_all recorded || true
soffice_all recorded-2 || true
version=$(soffice --version | awk 'NR == 1 { split($2, v, "."); print v[1] "." v[2] }')
for profile in recorded recorded-2; do
  sed -i "s#</oor:items>#<item oor:path=\"/org.openoffice.Setup/Product\"><prop oor:name=\"ooSetupLastVersion\" oor:op=\"fuse\"><value>$version</value></prop></item></oor:items>#" \
    "$work/$profile/user/registrymodifications.xcu"
done

keep=10
contenders=("pagecast -j1" "pagecast -j2" "pagecast -j4"
  "pagecast -j1, KEEP" "pagecast -j2, KEEP" "pagecast -j4, KEEP"
  "loop of single calls" "loop of single calls, KEEP"
  "soffice" "soffice, version recorded"
  "pagecast -j2, KEEP, kept before" "two soffice calls, half each")
: > "$work/times"
: > "$work/failures"
for round in $(seq "$rounds"); do
  line=""
  failures=""
  for jobs in 1 2 4; do
    line+="$(seconds pagecasts "$jobs") "
    failures+="$(log_failures "$jobs-0") "
  done
  for jobs in 1 2 4; do
    line+="$(seconds pagecasts "$jobs" "$keep") "
    failures+="$(log_failures "$jobs-$keep") "
    # Again, now that LibreOffices are kept: as a service converting folder after folder runs.
    if [ "$jobs" = 2 ]; then
      kept_before="$(seconds pagecasts "$jobs" "$keep") "
      kept_before_failures="$(log_failures "$jobs-$keep") "
    fi
    end_kept
  done
  line+="$(seconds single_loop) "
  failures+="$(log_failures loop-0) "
  line+="$(seconds single_loop "$keep") "
  failures+="$(log_failures "loop-$keep") "
  end_kept
  line+="$(seconds soffice_all profile) "
  failures+="$(soffice_failures) "
  line+="$(seconds soffice_all recorded) "
  failures+="$(soffice_failures) "
  line+="$kept_before"
  failures+="$kept_before_failures"
  line+="$(seconds soffice_halves)"
  failures+="$(soffice_failures)"
  echo "$line" >> "$work/times"
  echo "$failures" >> "$work/failures"
done

echo "$count documents, $rounds rounds, $(nproc) cores, load average before: $load"
for i in "${!contenders[@]}"; do
  column=$((i + 1))
  time=$(awk -v c="$column" '{ print $c }' "$work/times" | median)
  failed=$(awk -v c="$column" '{ s += $c } END { print s }' "$work/failures")
  spread=$(awk -v c="$column" 'NR == 1 || $c < lo { lo = $c } NR == 1 || $c > hi { hi = $c } END { printf "%.2f to %.2f", lo, hi }' "$work/times")
  printf "%-32s median %6.2f s (%s), %6.1f documents per minute, %4.0f ms each, %d failed in all rounds\n" \
    "${contenders[$i]}" "$time" "$spread" "$(awk -v n="$count" -v t="$time" 'BEGIN { print 60 * n / t }')" \
    "$(awk -v n="$count" -v t="$time" 'BEGIN { print 1000 * t / n }')" "$failed"
done
# The targets, as the median of each round's ratio (rounds share the machine's load): two
# pagecasts that keep LibreOffices against one soffice call on a version-recorded profile, and a
# loop of single conversions that keep it against one that does not; then the same two pagecasts
# when LibreOffices were kept before, and the least that any two LibreOffices at once take.
ratios() { awk -v a="$1" -v b="$2" '{ printf "%.2f\n", $a / $b }' "$work/times"; }
for target in "5 10 pagecast -j2, KEEP / soffice, version recorded (target 0.8 or less)" \
  "8 7 loop of single calls, KEEP / without (target 0.33 or less)" \
  "11 10 pagecast -j2, KEEP, kept before / soffice, version recorded" \
  "12 10 two soffice calls, half each / one (the least for two LibreOffices)"; do
  read -r a b what <<< "$target"
  printf "%s: median %.2f, rounds %s\n" "$what" "$(ratios "$a" "$b" | median)" \
    "$(ratios "$a" "$b" | tr '\n' ' ')"
done
