#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Configures and builds Pagecast in build/, with warnings as errors.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DPAGECAST_WERROR=ON >/dev/null
cmake --build build -j"$(nproc)"
