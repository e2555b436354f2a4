#!/usr/bin/env bash
# Installs what is missing, builds, and converts the bundled sample PDF into demo-out/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
mkdir -p demo-out
status=0
build/pagecast examples/sample.pdf demo-out 0 1 150 || status=$?
echo "pagecast exited with $status; pictures in demo-out/:"
ls -l demo-out
exit "$status"
