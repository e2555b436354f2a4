#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Builds the fuzz targets of the parsers that read a stranger's input (fuzz/) with clang,
# libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer in build-fuzz/, runs every input of
# their corpora (fuzz/corpus/, the regression cases among them) once, then fuzzes each target for
# a bounded time, as many at once as there are cores.
#   usage: scripts/fuzz.sh [SECONDS [TARGET...]]   (60 s each by default; every target)
# PAGECAST_FUZZ_JOBS sets how many targets run at once and the build's jobs (default: the cores).
# Fails when a target crashes, leaks, hangs (10 s on one input) or runs out of memory (2 GB); the
# input that did it is kept in build-fuzz/findings/ to become a regression case. Corpora grow in
# build-fuzz/corpus/ from one run to the next.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
[[ "$seconds" =~ ^[1-9][0-9]*$ ]] || {
  echo "usage: scripts/fuzz.sh [SECONDS [TARGET...]]" >&2
  exit 2
}
shift $(($# > 0 ? 1 : 0))
jobs="${PAGECAST_FUZZ_JOBS:-$(nproc)}"
all=(package_check xml_links vml_links first_bytes pdf_ends command_line resource_script)
targets=("$@")
((${#targets[@]})) || targets=("${all[@]}")

# The fuzz preset builds with clang++-14; CLANG names another clang.
compiler=()
[ -z "${CLANG:-}" ] || compiler=(-DCMAKE_CXX_COMPILER="$CLANG")
cmake --preset fuzz "${compiler[@]}" >/dev/null
cmake --build --preset fuzz -j"$jobs" >/dev/null

# Leaks count as findings; the symbolizer names the lines of a report.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
symbolizer=$(command -v llvm-symbolizer-14 || command -v llvm-symbolizer || true)
[ -z "$symbolizer" ] || export ASAN_SYMBOLIZER_PATH="$symbolizer"
limits=(-timeout=10 -rss_limit_mb=2048)
# The targets' scratch files stay in the build tree, whatever a crash leaves.
export TMPDIR="$PWD/build-fuzz/tmp"
rm -rf build-fuzz/findings "$TMPDIR"
mkdir -p build-fuzz/findings "$TMPDIR" build-fuzz/logs

# The real documents of the tests are seeds of the package check as well.
mkdir -p build-fuzz/fixtures
cp tests/fixtures/*.{docx,xlsx,pptx,odt,ods,odp} build-fuzz/fixtures/
seeds_of() {
  echo "fuzz/corpus/$1"
  [[ "$1" != package_check ]] || echo build-fuzz/fixtures
}

failed=()
# Each input kept once, whole, whatever its length: a regression case must pass as it was found.
for target in "${targets[@]}"; do
  mapfile -t inputs < <(find "fuzz/corpus/$target" -type f | sort)
  # Without inputs, libFuzzer would fuzz without end.
  if ((${#inputs[@]} == 0)); then
    echo "fuzz: $target has no seeds in fuzz/corpus/$target" >&2
    exit 1
  fi
  if ! "build-fuzz/fuzz/fuzz_$target" "${limits[@]}" "${inputs[@]}" \
    >"build-fuzz/logs/$target-corpus.log" 2>&1; then
    tail -n 40 "build-fuzz/logs/$target-corpus.log" >&2
    failed+=("$target (its corpus)")
  fi
done
if ((${#failed[@]})); then
  echo "fuzz: failed: ${failed[*]}" >&2
  exit 1
fi

fuzz() {
  local target=$1 seeds
  mapfile -t seeds < <(seeds_of "$target")
  mkdir -p "build-fuzz/corpus/$target"
  "build-fuzz/fuzz/fuzz_$target" "build-fuzz/corpus/$target" "${seeds[@]}" "${limits[@]}" \
    -max_total_time="$seconds" -max_len=65536 -print_final_stats=1 \
    -artifact_prefix="build-fuzz/findings/$target-" >"build-fuzz/logs/$target.log" 2>&1
}

declare -A running=()
finish_one() {
  local pid status=0
  wait -n -p pid "${!running[@]}" || status=$?
  local target=${running[$pid]}
  unset "running[$pid]"
  if ((status)); then
    tail -n 40 "build-fuzz/logs/$target.log" >&2
    failed+=("$target")
  else
    grep -E '^stat::number_of_executed_units' "build-fuzz/logs/$target.log" |
      sed "s/^/fuzz: $target /"
  fi
}
echo "fuzz: ${#targets[@]} targets for ${seconds} s each, $jobs at a time"
for target in "${targets[@]}"; do
  while ((${#running[@]} >= jobs)); do finish_one; done
  fuzz "$target" &
  running[$!]=$target
done
while ((${#running[@]})); do finish_one; done

if ((${#failed[@]})); then
  echo "fuzz: failed: ${failed[*]} (inputs in build-fuzz/findings/, logs in build-fuzz/logs/)" >&2
  exit 1
fi
echo "fuzz: ${#targets[@]} targets, ${seconds} s each, nothing found"
