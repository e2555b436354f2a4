#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Builds Pagecast and runs the whole test suite, which must leave nothing in /tmp and must not
# touch the user's own LibreOffice profiles of Pagecast.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
scripts/leaves-nothing.sh ctest --preset release -j"$(nproc)"
