#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# A stress run: each kind (docx, xlsx, pptx and a PDF) converted many times, one after another
# with one cache folder, in every setting the program supports: each account (as root: root, an
# ordinary account made with useradd and removed after, a uid without any entry; otherwise the
# calling account), passwd and group lookups as the machine has them and reading files only (a
# mount namespace binding such an nsswitch.conf, as root), confined and as on a kernel without
# Landlock or user namespaces, LibreOffice ended with each document and kept for the next
# (PAGECAST_OFFICE_KEEP), one and two conversions at a time. Every run that ended by a signal or
# with an exit code other than 0 is reported, with its setting, its trace and its core dump, in
# the report folder; a summary ends the output. Not run by CI: it takes minutes.
# Usage: bench/stress.sh [BUILD_DIR] [ROUNDS] [REPORT_DIR]
set -euo pipefail
build=$(realpath "${1:-build}")
rounds=${2:-5}
report=$(realpath -m "${3:-stress-report}")
fixtures=$(realpath "$(dirname "$0")/../tests/fixtures")
work=$(mktemp -d /tmp/pagecast-stress.XXXXXX)
chmod 755 "$work"
account=""
cleanup() {
  pkill -KILL -f -- "$work/" 2>/dev/null || true
  sleep 1
  rm -rf "$work"
  if [ -n "$account" ]; then userdel "$account" 2>/dev/null || true; fi
}
trap cleanup EXIT
mkdir -p "$report"
ulimit -c unlimited 2>/dev/null || true

cp "$fixtures/report.docx" "$fixtures/workbook.xlsx" "$fixtures/slides.pptx" "$work/"
cp "$(dirname "$0")/../examples/sample.pdf" "$work/three.pdf"
chmod 644 "$work"/*.*
printf 'passwd: files\ngroup: files\nshadow: files\nhosts: files\n' > "$work/nsswitch.conf"
chmod 644 "$work/nsswitch.conf"

accounts=(self)
lookups=(usual)
if [ "$(id -u)" -eq 0 ]; then
  account="pcstress$$"
  useradd --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin --user-group \
    "$account"
  bare=54321
  while getent passwd "$bare" > /dev/null || getent group "$bare" > /dev/null; do
    bare=$((bare + 1))
  done
  accounts=(self ordinary bare)
  lookups=(usual files)
fi

# The command that runs the rest as the account, with the lookups.
prefix_for() { # account lookups
  local -a prefix=()
  if [ "$2" = files ]; then
    prefix+=(unshare --mount --propagation private /bin/sh -c
      'mount --bind "$0" /etc/nsswitch.conf && exec "$@"' "$work/nsswitch.conf")
  fi
  case $1 in
  ordinary) prefix+=(setpriv --reuid="$account" --regid="$account" --init-groups) ;;
  bare) prefix+=(setpriv --reuid="$bare" --regid="$bare" --clear-groups) ;;
  esac
  [ ${#prefix[@]} -eq 0 ] || printf '%s\0' "${prefix[@]}"
}
owner_for() {
  case $1 in
  ordinary) echo "$account:$account" ;;
  bare) echo "$bare:$bare" ;;
  *) echo "$(id -u):$(id -g)" ;;
  esac
}

conversions=0
signalled=0
unexpected=0
run_number=0

# One lane: the four kinds in turn, ROUNDS times, into run folders of their own, which go unless
# the run ended by a signal or with an unexpected code.
lane() { # setting-folder lane confinement keep prefix...
  local folder=$1 lane=$2 confinement=$3 keep=$4
  shift 4
  local -a prefix=("$@") wrapper=()
  [ "$confinement" = unconfined ] && wrapper=("$build/without_confinement")
  local round kind run status
  for round in $(seq "$rounds"); do
    for kind in report.docx workbook.xlsx slides.pptx three.pdf; do
      run="$folder/run-$lane-$round-${kind%.*}"
      mkdir -p "$run/out"
      chown -R "$(stat -c %u:%g "$folder")" "$run"
      status=0
      (cd "$run" && env HOME="$folder/home" XDG_CACHE_HOME="$folder/cache" TMPDIR="$folder/tmp" \
        PAGECAST_TRACE=1 PAGECAST_OFFICE_KEEP="$keep" \
        "${prefix[@]}" "${wrapper[@]}" "$build/pagecast" "$work/$kind" "$run/out" 1 1 72 \
        2> "$run/trace") || status=$?
      echo "$status $run" >> "$folder/results"
    done
  done
}

for who in "${accounts[@]}"; do
  for lookup in "${lookups[@]}"; do
    mapfile -d '' prefix < <(prefix_for "$who" "$lookup")
    for confinement in confined unconfined; do
      for keep in 0 30; do
        for jobs in 1 2; do
          setting="$who-$lookup-$confinement-keep$keep-jobs$jobs"
          folder="$work/$setting"
          mkdir -p "$folder/home" "$folder/cache" "$folder/tmp"
          chown -R "$(owner_for "$who")" "$folder"
          : > "$folder/results"
          for lane_number in $(seq "$jobs"); do
            lane "$folder" "$lane_number" "$confinement" "$keep" "${prefix[@]}" &
          done
          wait
          # LibreOffices kept for a next document that does not come.
          pkill -TERM -f -- "$folder/cache/pagecast/profile-" 2>/dev/null || true
          while read -r status run; do
            conversions=$((conversions + 1))
            if [ "$status" -ne 0 ]; then
              if [ "$status" -gt 128 ]; then signalled=$((signalled + 1)); else
                unexpected=$((unexpected + 1)); fi
              run_number=$((run_number + 1))
              saved="$report/$run_number-$setting-${run##*/}"
              cp -r "$run" "$saved"
              echo "$setting ${run##*/}: exit $status (trace and any core in $saved)"
              sed 's/^/    /' "$run/trace" | tail -5
            fi
          done < "$folder/results"
          echo "$setting: $(wc -l < "$folder/results") conversions" >&2
          sleep 1
          pkill -KILL -f -- "$folder/cache/pagecast/profile-" 2>/dev/null || true
          rm -rf "$folder"
        done
      done
    done
  done
done

echo
echo "stress: $conversions conversions, $signalled ended by a signal, $unexpected with an" \
  "unexpected exit code (reports in $report)"
[ "$signalled" -eq 0 ] && [ "$unexpected" -eq 0 ]
