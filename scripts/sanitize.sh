#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Builds Pagecast with AddressSanitizer and UndefinedBehaviorSanitizer in build-sanitize/ and runs
# the whole test suite there. The vptr check is off: UNO interfaces have their type information
# in more than one library, which that check misreads.
set -euo pipefail
cd "$(dirname "$0")/.."
flags="-fsanitize=address,undefined -fno-sanitize=vptr -fno-omit-frame-pointer"
cmake -S . -B build-sanitize -DPAGECAST_WERROR=ON -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_MODULE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build build-sanitize -j"$(nproc)"
export ASAN_OPTIONS="abort_on_error=0:halt_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Quoted: the sanitizers split their options at spaces, which the clone's path may hold.
export LSAN_OPTIONS="suppressions='$PWD/tests/support/lsan-suppressions.txt':print_suppressions=0"
cd build-sanitize
../scripts/leaves-nothing.sh ctest --output-on-failure -j"$(nproc)"
