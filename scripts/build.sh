#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Configures and builds Pagecast in build/ (the release preset of CMakePresets.json), with
# warnings as errors: everything, or only the targets named (scripts/build.sh pagecast ...).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build --preset release -j"$(nproc)" "${targets[@]}"
