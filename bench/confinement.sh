#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# What confining LibreOffice and Ghostscript adds to one conversion: the steps it takes, each
# timed on its own (median of many runs) by bench_confinement, on the test docx and a 20-page PDF.
# A whole conversion's time drifts by far more than these steps take, so they are not read off
# end-to-end runs.
# Usage: bench/confinement.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=$(realpath "${1:-build}")
runs=${2:-200}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/make_test_pdf" "$work/doc.pdf" 20
"$build/bench_confinement" "$(dirname "$0")/../tests/fixtures/report.docx" "$work/doc.pdf" "$runs"
