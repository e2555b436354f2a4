#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Fails when a source file of the project does not say its licence in an SPDX line.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.sh' '*.py' '*.cmake' 'CMakeLists.txt' \
  '*/CMakeLists.txt' '*.rc' '.ci/run' 'cmake/debian/prerm.in')
missing=()
for file in "${files[@]}"; do
  grep -q 'SPDX-License-Identifier: AGPL-3.0-or-later' "$file" || missing+=("$file")
done
if [ ${#missing[@]} -ne 0 ]; then
  printf '%s: no SPDX-License-Identifier line\n' "${missing[@]}"
  exit 1
fi
echo "licence: ${#files[@]} source files say AGPL-3.0-or-later"
