#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Installs what is missing, builds, and converts the two bundled samples into demo-out/: a PDF into
# one picture per page, and a Word document into a PDF and one picture per page. Where LibreOffice
# cannot be installed it says so and converts the PDF alone, which needs no LibreOffice.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! scripts/install-deps.sh; then
  echo "demo: not everything could be installed; trying again without LibreOffice" >&2
  scripts/install-deps.sh --without-libreoffice
fi
# The program and the modules it loads; the tests are not needed to convert.
scripts/build.sh pagecast pagecast_office pagecast_office_files pagecast_window

writer_installed() {
  { dpkg-query -W -f='${Status}\n' libreoffice-writer-nogui libreoffice-writer 2>/dev/null ||
    true; } | grep -q 'install ok installed'
}

# Pictures are named by page alone, so each document gets a folder of its own.
rm -rf demo-out
mkdir -p demo-out/pdf demo-out/docx
outcome=0
summary=()
convert() { # source, folder, want PDF
  local status=0 made=() file
  build/pagecast "$1" "$2" "$3" 1 150 || status=$?
  [ "$outcome" -ne 0 ] || outcome=$status
  for file in "$2"/*.pdf "$2"/_*.jpg; do
    if [ -e "$file" ]; then made+=("${file##*/}"); fi
  done
  [ "$status" -eq 0 ] || made+=("(failed with exit code $status)")
  summary+=("$1 -> $PWD/$2/: ${made[*]}")
}
convert examples/sample.pdf demo-out/pdf 0
if writer_installed; then
  convert examples/sample.docx demo-out/docx 1
else
  rmdir demo-out/docx
  summary+=("examples/sample.docx: not converted, as LibreOffice's Writer could not be installed")
fi

echo
echo "Pagecast's outputs (the office document's PDF, and one JPEG per page):"
printf '  %s\n' "${summary[@]}"
[ "$outcome" -eq 0 ] || echo "A conversion failed: run it with PAGECAST_TRACE=1 in front to see why"
exit "$outcome"
