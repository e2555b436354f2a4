#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Builds Pagecast with ThreadSanitizer in build-tsan/ (the tsan preset) and runs the test suite
# there, but for the recipe for several machines (the tsan test preset says why). Reports inside
# the libraries of others are suppressed in tests/support/tsan-suppressions.txt, each with why.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j"$(nproc)"
scripts/leaves-nothing.sh ctest --preset tsan -j"$(nproc)"
