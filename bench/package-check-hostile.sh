#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# What packages shaped against the check cost it, at the largest part it reads: wall and
# processor time and the peak memory of the check's process. After scripts/build.sh
# bench_package_check: bench/package-check-hostile.sh [MEGABYTES]
set -euo pipefail
here=$(dirname "$0")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$here/make-hostile-packages.py" "$scratch/in" "${1:-512}"
mkdir "$scratch/copies"
for document in "$scratch"/in/*.docx; do
  /usr/bin/time -f "  %e s wall, %U s user, %M KB peak" \
    "$here/../build/bench_package_check" "$scratch/copies" "$document" || true
done
