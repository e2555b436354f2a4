#!/usr/bin/env bash
# Configures and builds Pagecast in build/, with warnings as errors.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DPAGECAST_WERROR=ON >/dev/null
cmake --build build -j"$(nproc)"
