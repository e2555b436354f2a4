#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# How long the largest real documents hold LibreOffice, against the office time limit's default,
# and that a small document built to hold it is ended at the limit. Makes the documents (python3,
# standard library), converts each to PDF and pictures at 72 DPI under the defaults, and prints
# its time, pagecast's exit code and the peak resident size /usr/bin/time reports (pagecast's own,
# or of a process it waited for; LibreOffice's own is measured apart in bench/README.md). Not run
# by CI: the hostile case runs for the whole limit.
# Usage: bench/office-limits.sh [BUILD_DIR]   (needs python3, /usr/bin/time)
set -euo pipefail
build=$(realpath "${1:-build}")
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/out"

python3 - "$here/tests/fixtures/report.docx" "$work" <<'PY'
import sys, zipfile
report, work = sys.argv[1], sys.argv[2]

def rewrite(source, target, part, change):
    with zipfile.ZipFile(source) as zin, zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as zout:
        for item in zin.infolist():
            data = zin.read(item.filename)
            if item.filename == part:
                data = change(data.decode()).encode()
            zout.writestr(item, data)

words = "pagecast " * 45
# Some 10 MB of text in paragraphs: the slowest real document measured.
rewrite(report, f"{work}/text-10mb.docx", "word/document.xml",
        lambda xml: xml.replace("Sales rose in every region. ", "x</w:t></w:r></w:p>" +
            "".join(f"<w:p><w:r><w:t>{words}</w:t></w:r></w:p>" for _ in range(25000)) +
            "<w:p><w:r><w:t xml:space=\"preserve\">", 1))
# Tables nested a thousand deep: a 5 KB document built to hold LibreOffice.
cell = "<w:tbl><w:tr><w:tc>"
rewrite(report, f"{work}/nested-tables.docx", "word/document.xml",
        lambda xml: xml.replace("<w:body>", "<w:body>" + cell * 1000 + "<w:p/>" +
            "</w:tc></w:tr></w:tbl><w:p/>" * 1000, 1))

# 100,000 rows of ten figures.
rows = "".join(f'<row r="{r}">' + "".join(f'<c r="{chr(65 + c)}{r}"><v>{r * 10 + c}</v></c>'
               for c in range(10)) + "</row>" for r in range(1, 100001))
parts = {
    "[Content_Types].xml": '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/></Types>',
    "_rels/.rels": '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>',
    "xl/workbook.xml": '<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="Figures" sheetId="1" r:id="rId1"/></sheets></workbook>',
    "xl/_rels/workbook.xml.rels": '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>',
    "xl/worksheets/sheet1.xml": '<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>' + rows + "</sheetData></worksheet>",
}
with zipfile.ZipFile(f"{work}/rows-100k.xlsx", "w", zipfile.ZIP_DEFLATED) as z:
    for name, text in parts.items():
        z.writestr(name, text)
PY

printf '%-22s %8s %6s %10s %s\n' document seconds exit peak-MB bytes
for document in text-10mb.docx rows-100k.xlsx nested-tables.docx; do
  rm -rf "$work/out"/*
  start=$(date +%s.%N)
  status=0
  # /usr/bin/time gives pagecast's own status as its own.
  /usr/bin/time -f '%M' -o "$work/peak" "$build/pagecast" "$work/$document" "$work/out" 1 1 72 \
    >/dev/null 2>&1 || status=$?
  peak=$(tail -n 1 "$work/peak")
  end=$(date +%s.%N)
  printf '%-22s %8.1f %6s %10s %s\n' "$document" "$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')" "$status" \
    "$((peak / 1024))" "$(stat -c %s "$work/$document")"
done
