#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Builds Pagecast with AddressSanitizer and UndefinedBehaviorSanitizer in build-sanitize/ (the
# sanitize preset, which says why the vptr check is off) and runs the whole test suite there.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j"$(nproc)"
scripts/leaves-nothing.sh ctest --preset sanitize -j"$(nproc)"
