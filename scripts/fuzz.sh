#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Builds the fuzz targets of the parsers that read a stranger's document (fuzz/) with clang,
# libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer in build-fuzz/, and runs each for a
# bounded time: usage: scripts/fuzz.sh [SECONDS] (a minute each by default). Fails when a target
# crashes, leaks, hangs (10 s on one input) or runs out of memory (2 GB); the input that did it is
# kept in build-fuzz/findings/ to become a regression case. Corpora grow in build-fuzz/corpus/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
# The fuzz preset builds with clang++-14; CLANG names another clang.
compiler=()
[ -z "${CLANG:-}" ] || compiler=(-DCMAKE_CXX_COMPILER="$CLANG")
cmake --preset fuzz "${compiler[@]}" >/dev/null
targets=(package_check xml_links vml_links first_bytes)
cmake --build --preset fuzz -j"$(nproc)"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
mkdir -p build-fuzz/findings
failed=()
for target in "${targets[@]}"; do
  corpus="build-fuzz/corpus/$target"
  mkdir -p "$corpus"
  seeds=("fuzz/corpus/$target")
  # The package check starts from the real documents of the tests as well.
  if [[ "$target" == package_check ]]; then
    mkdir -p build-fuzz/fixtures
    cp tests/fixtures/*.{docx,xlsx,pptx,odt,ods,odp} build-fuzz/fixtures/
    seeds+=(build-fuzz/fixtures)
  fi
  echo "fuzz: $target for ${seconds} s"
  if ! "build-fuzz/fuzz/fuzz_$target" "$corpus" "${seeds[@]}" -max_total_time="$seconds" \
      -timeout=10 -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 \
      -artifact_prefix="build-fuzz/findings/$target-" >"build-fuzz/$target.log" 2>&1; then
    tail -n 40 "build-fuzz/$target.log" >&2
    failed+=("$target")
  else
    grep -E '^stat::number_of_executed_units' "build-fuzz/$target.log" | sed "s/^/fuzz: $target /"
  fi
done
if ((${#failed[@]})); then
  echo "fuzz: failed: ${failed[*]} (inputs in build-fuzz/findings/)" >&2
  exit 1
fi
echo "fuzz: ${#targets[@]} targets, ${seconds} s each, nothing found"
