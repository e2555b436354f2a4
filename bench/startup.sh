#!/usr/bin/env bash
# Start-up cost: a one-page PDF at 72 DPI, where starting the program is most of the work.
# pagecast against gs with the same arguments; the window layer and the office servers are
# modules that such a run never loads.
# Usage: bench/startup.sh [BUILD_DIR]   (needs hyperfine and gs)
set -euo pipefail
build=$(realpath "${1:-build}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/make_test_pdf" "$work/one.pdf" 1
mkdir -p "$work/pc" "$work/gs"

hyperfine --style none -N --warmup 5 --runs 40 --export-csv "$work/startup.csv" \
  -n pagecast "$build/pagecast $work/one.pdf $work/pc 0 1 72" \
  -n gs "gs -q -dNOPAUSE -dBATCH -sDEVICE=jpeg -dJPEGQ=100 -dSAFER -r72 -sOutputFile=$work/gs/_%03d.jpg $work/one.pdf" \
  >/dev/null
awk -F, 'NR > 1 { median[$1] = $4 } END {
  printf "one page at 72 DPI: median pagecast %.1f ms, gs %.1f ms, pagecast/gs %.3f\n",
         median["pagecast"] * 1000, median["gs"] * 1000, median["pagecast"] / median["gs"] }' \
  "$work/startup.csv"
echo "libraries pagecast loads at start: $(ldd "$build/pagecast" | wc -l)" \
  "(window toolkit: $(ldd "$build/pagecast" | grep -cE 'wx_|gtk'), UNO: $(ldd "$build/pagecast" | grep -c uno))"
