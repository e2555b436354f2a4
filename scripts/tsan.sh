#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Builds Pagecast with ThreadSanitizer in build-tsan/ (the tsan preset) and runs the test suite
# there, but for the recipe for several machines (the tsan test preset says why). Reports inside
# the libraries of others are suppressed in tests/support/tsan-suppressions.txt, each with why.
#
# Twice as many tests as cores run at once: the longest wait on LibreOffice and on time limits
# far more than they compute (the four longest take as long among others on 2 cores as alone on
# 15), and every test holds on a loaded machine.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j"$(nproc)"
scripts/leaves-nothing.sh ctest --preset tsan -j"$((2 * $(nproc)))"
