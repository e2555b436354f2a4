#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# The peak memory of a whole rendering: pagecast and every Ghostscript instance and parser it
# starts, run inside a memory control group of its own (cgroup v1's memory hierarchy, which
# counts a process tree's peak; needs root), for hostile and long PDFs under the default render
# memory limit, a tight one and none. Two peaks: the group's own (the kernel's, which includes the
# page cache of the pictures written) and that of its anonymous memory alone (the group's `rss`,
# sampled every few milliseconds), which is what the limit bounds.
# Usage: bench/render-memory.sh [BUILD_DIR]
set -euo pipefail
build=$(realpath "${1:-build}")
root=/sys/fs/cgroup/memory
if [ "$(id -u)" != 0 ] || [ ! -w "$root" ]; then
  echo "render-memory: needs root and cgroup v1's memory hierarchy at $root" >&2
  exit 2
fi
work=$(mktemp -d)
group="$root/pagecast-bench-$$"
mkdir "$group"
cleanup() {
  rmdir "$group" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$build/make_test_pdf" "$work/huge-xref.pdf" 50000000 xref
"$build/make_test_pdf" "$work/noise-200.pdf" 200 noise 612 15.36
"$build/make_test_pdf" "$work/long-400.pdf" 400

# Runs pagecast in the group, emptied first; prints the exit code, the time and the peak in MB.
peak() {
  local limit=$1 instances=$2 pdf=$3 dpi=$4
  rm -rf "$work/out"
  mkdir "$work/out"
  echo 0 >"$group/memory.max_usage_in_bytes"
  # The anonymous memory's peak, sampled until the run ends.
  rm -f "$work/done"
  (
    most=0
    while [ ! -e "$work/done" ]; do
      rss=$(awk '$1 == "total_rss" { print $2 }' "$group/memory.stat")
      ((rss > most)) && most=$rss
      sleep 0.003
    done
    echo "$most" >"$work/rss"
  ) &
  local sampler=$!
  local start=$EPOCHREALTIME status=0
  env PAGECAST_RENDER_MEMORY="$limit" PAGECAST_RENDER_INSTANCES="$instances" \
    sh -c 'echo $$ >"$1/cgroup.procs" && shift && exec "$@"' sh "$group" \
    "$build/pagecast" "$pdf" "$work/out" 0 1 "$dpi" >/dev/null 2>&1 || status=$?
  local end=$EPOCHREALTIME
  touch "$work/done"
  wait "$sampler"
  local bytes
  bytes=$(cat "$group/memory.max_usage_in_bytes")
  local rss
  rss=$(cat "$work/rss")
  awk -v s="$status" -v a="$start" -v b="$end" -v m="$bytes" -v r="$rss" -v pdf="$(basename "$pdf")" \
    -v l="$limit" -v i="$instances" -v d="$dpi" -v n="$(ls "$work/out" | wc -l)" \
    'BEGIN { printf "%-14s %4s DPI  limit %5s MiB  instances %-7s exit %d  %6.2f s  peak %7.1f MB, anonymous %7.1f MB  %d pictures\n", pdf, d, l, (i == 0 ? "default" : i), s, b - a, m / 1e6, r / 1e6, n }'
}

for limit in 2048 256 0; do
  peak "$limit" 0 "$work/huge-xref.pdf" 150
done
for limit in 2048 512 0; do
  peak "$limit" 8 "$work/noise-200.pdf" 150
  peak "$limit" 8 "$work/long-400.pdf" 300
done
