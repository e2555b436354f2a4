#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# The demo's Word document: its script makes it byte for byte as committed, and Pagecast turns it
# into a PDF of two pages that holds its Chinese and Latin text, its table and its picture, and
# into one picture per page. Arguments: the pagecast program, the examples folder.
set -euo pipefail
pagecast=$1
examples=$2

fail() {
  echo "sample-docx: $*" >&2
  exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$examples/make-sample-docx.py" "$work/remade.docx"
cmp -s "$work/remade.docx" "$examples/sample.docx" ||
  fail "examples/sample.docx is not what make-sample-docx.py makes; run the script again"

if ! dpkg-query -W -f='${Status}\n' libreoffice-writer-nogui libreoffice-writer 2>/dev/null |
  grep -q 'install ok installed'; then
  echo "sample-docx: skipped, LibreOffice's Writer is not installed" >&2
  exit 77
fi
mkdir -p "$work"/{home,tmp,out}
env HOME="$work/home" TMPDIR="$work/tmp" "$pagecast" "$examples/sample.docx" "$work/out" 1 1 36 ||
  fail "the conversion ended with $?"
[ "$(cd "$work/out" && ls | tr '\n' ' ')" = "_001.jpg _002.jpg sample.pdf " ] ||
  fail "the output folder holds $(ls "$work/out" | tr '\n' ' ')"
pdf=$work/out/sample.pdf
text=$(pdftotext "$pdf" -)
for expected in "季度报告 Quarterly report" "第四季度 Q4" "年终促销 Year-end sale" \
  "第四季度销量最高。The fourth quarter sold the most."; do
  grep -qF "$expected" <<<"$text" || fail "the PDF lacks \"$expected\""
done
# The picture, on the second page, at the size it was drawn.
images=$(pdfimages -list "$pdf" | awk 'NR > 2 { print $1, $4, $5 }')
[ "$images" = "2 480 240" ] || fail "the PDF's pictures (page, width, height): $images"
