#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# What a process of its own costs each document, apart from LibreOffice's work on the document:
# bench_uno_client (its UNO environment, a connection, the desktop, one call) run RUNS times one
# after another against one running LibreOffice, against /bin/true for the cost of any process;
# then pagecast converting the test docx to a PDF 40 times through one kept LibreOffice
# (PAGECAST_OFFICE_KEEP), which shows what a whole conversion adds to that. Prints, per run, the
# wall-clock time, the processor time of the process and the processor time that LibreOffice
# spent on it.
# Usage: bench/uno-client.sh [BUILD_DIR] [RUNS]   (needs LibreOffice)
set -euo pipefail
build=$(realpath "${1:-build}")
runs=${2:-200}
program=/usr/lib/libreoffice/program
work=$(mktemp -d)
pipe="pagecast-bench-$$"
office=""
# A LibreOffice killed leaves its pipes behind (its temporary files stay in the work folder):
# those it listens on, found by their sockets' inodes, go with it.
end_office() {
  [ -n "$office" ] || return 0
  local inodes pipes
  inodes=$(find "/proc/$office/fd" -lname 'socket:*' -printf '%l\n' 2>/dev/null | tr -dc '0-9\n')
  pipes=$(awk 'NR == FNR { keep[$1] = 1; next } ($7 in keep) && $8 ~ /^\// { print $8 }' \
    <(echo "$inodes") /proc/net/unix)
  { kill -KILL "$office"; wait "$office"; } 2>/dev/null || true
  [ -z "$pipes" ] || rm -f $pipes
}
trap 'end_office; rm -rf "$work"' EXIT

# A new profile makes LibreOffice ask for one restart (exit 81), as its start script would do.
start_office() {
  mkdir -p "$work/tmp"
  TMPDIR="$work/tmp" "$program/soffice.bin" --headless --invisible --norestore --nologo --nodefault \
    "-env:UserInstallation=file://$work/profile" "--accept=pipe,name=$pipe;urp;" \
    > "$work/office.log" 2>&1 &
  office=$!
}
start_office
until "$build/bench_uno_client" "$pipe" 2>/dev/null; do
  if ! kill -0 "$office" 2>/dev/null; then
    status=0
    wait "$office" || status=$?
    [ "$status" = 81 ] || { echo "LibreOffice ended ($status): $(cat "$work/office.log")" >&2; exit 1; }
    start_office
  fi
  sleep 0.1
done

# Processor time of the measured LibreOffice so far, in clock ticks.
measured=$office
office_ticks() { awk '{ print $14 + $15 }' "/proc/$measured/stat"; }
ticks_per_second=$(getconf CLK_TCK)

# One contender: RUNS runs one after another; prints the per-run figures.
per_run() {
  local what=$1 runs=$2 before after
  shift 2
  before=$(office_ticks)
  /usr/bin/time -f "%e %U %S" -o "$work/time" bash -c \
    'for _ in $(seq "$0"); do "$@" > /dev/null || exit 1; done' "$runs" "$@"
  after=$(office_ticks)
  read -r elapsed user system < "$work/time"
  awk -v w="$what" -v n="$runs" -v e="$elapsed" -v u="$user" -v s="$system" \
    -v o=$((after - before)) -v hz="$ticks_per_second" 'BEGIN {
      printf "%-40s %6.2f ms wall, %6.2f ms processor, LibreOffice %5.2f ms processor\n",
        w, 1000 * e / n, 1000 * (u + s) / n, 1000 * o / hz / n }'
}

echo "$runs runs each (pagecast 40), $(nproc) cores, load average: $(cut -d ' ' -f 1-3 /proc/loadavg)"
per_run "a process (/bin/true)" "$runs" /bin/true
per_run "UNO client: connect, desktop, one call" "$runs" "$build/bench_uno_client" "$pipe"

# A kept LibreOffice serves 50 documents: the first starts it, the next 40 are measured.
export XDG_CACHE_HOME="$work/cache" PAGECAST_OFFICE_KEEP=60
document=$(realpath "$(dirname "$0")/../tests/fixtures/report.docx")
mkdir "$work/out"
"$build/pagecast" "$document" "$work/out" 1 0 72
measured=$(pgrep -f -- "UserInstallation=file://$work/cache/pagecast/profile-")
per_run "pagecast, docx to PDF, kept LibreOffice" 40 "$build/pagecast" "$document" "$work/out" 1 0 72
kill -KILL "$measured"
while kill -0 "$measured" 2>/dev/null; do sleep 0.05; done
