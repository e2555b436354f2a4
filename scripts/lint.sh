#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Runs clang-tidy with the checks of .clang-tidy over the C++ files changed against a base
# (scripts/lint.sh [BASE]: origin/main where there is one, else HEAD~1), or over every file the
# build compiles (scripts/lint.sh --all). A changed header is checked through the source file of
# its name, and through any other that includes it. Reads build/compile_commands.json, which
# scripts/build.sh makes. Fails on any finding.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
database=build/compile_commands.json
[ -f "$database" ] || scripts/build.sh >/dev/null

# Every source file the build compiles, once, but for those clang 14 cannot compile:
# InvokeHelperMismatch.cpp on purpose; the callers of InvokeHelper, whose consteval check of each
# argument clang 14 refuses or crashes on; and tests that capture structured bindings in lambdas
# (C++20, in clang from 16). GCC compiles them all.
not_for_clang14=(
  tests/platform/framework/InvokeHelperMismatch.cpp
  tests/platform/framework/OleDispatchDriverTest.cpp
  src/office/ExcelExporter.cpp
  src/office/PptExporter.cpp
  src/office/WordExporter.cpp
  tests/platform/libreoffice/servers/OfficeServerTest.cpp
  tests/program/FaultyOfficeTest.cpp
  tests/program/HostileDocumentTest.cpp
)
mapfile -t compiled < <(python3 -c '
import json, sys
left_out = {sys.argv[2] + "/" + name for name in sys.argv[3:]}
files = {entry["file"] for entry in json.load(open(sys.argv[1]))}
print("\n".join(sorted(files - left_out)))
' "$database" "$root" "${not_for_clang14[@]}")

files=()
if [ "${1:-}" = --all ]; then
  files=("${compiled[@]}")
else
  if [ -n "${1:-}" ]; then
    base=$1
  elif git rev-parse --verify -q origin/main >/dev/null; then
    base=origin/main
  else
    base=HEAD~1
  fi
  mapfile -t changed < <(git diff --name-only --diff-filter=ACMR "$base" -- '*.cpp' '*.h')
  declare -A wanted=()
  for file in "${changed[@]}"; do
    wanted["$root/${file%.*}.cpp"]=1
    # The sources that include a changed header by its path from src/ or by its name alone.
    if [[ "$file" == *.h ]]; then
      while IFS= read -r includer; do
        wanted["$root/$includer"]=1
      done < <(git grep -l -E "#include \"(${file#src/}|${file##*/})\"" -- '*.cpp' || true)
    fi
  done
  for file in "${compiled[@]}"; do
    [ -z "${wanted[$file]+set}" ] || files+=("$file")
  done
fi
if [ ${#files[@]} -eq 0 ]; then
  echo "lint: no C++ file the build compiles has changed"
  exit 0
fi
# run-clang-tidy takes each file as a pattern.
patterns=()
for file in "${files[@]}"; do patterns+=("^$(sed 's/[][\.*^$+?(){}|]/\\&/g' <<<"$file")\$"); done
run-clang-tidy-14 -clang-tidy-binary clang-tidy-14 -p build -quiet -j "$(nproc)" "${patterns[@]}"
echo "lint: ${#files[@]} file(s) as .clang-tidy wants them"
