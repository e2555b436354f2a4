#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Configures and builds Pagecast in build/, with warnings as errors: everything, or only the
# targets named (scripts/build.sh pagecast pagecast_office ...).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DPAGECAST_WERROR=ON >/dev/null
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build build -j"$(nproc)" "${targets[@]}"
