#!/usr/bin/env python3
# SPDX-License-Identifier: AGPL-3.0-or-later
# Writes packages shaped to cost the package check its memory or time, each a few hundred KB
# zipped, into the folder named: usage: make-hostile-packages.py FOLDER [MEGABYTES]
# The large part is MEGABYTES unpacked (default 512, the largest part the check reads).
import os
import sys
import zipfile

folder = sys.argv[1]
megabytes = int(sys.argv[2]) if len(sys.argv) > 2 else 512
os.makedirs(folder, exist_ok=True)

CONTENT_TYPES = (b'<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/'
                 b'package/2006/content-types"><Default Extension="xml" ContentType="application/xml"/></Types>')
DOCUMENT = (b'<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">'
            b'<w:body><w:p/></w:body></w:document>')
XLINK = b'xmlns:xlink="http://www.w3.org/1999/xlink"'


def package(name, part, write_part):
    with zipfile.ZipFile(os.path.join(folder, name), 'w', zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        z.writestr('[Content_Types].xml', CONTENT_TYPES)
        z.writestr('word/document.xml', DOCUMENT)
        with z.open(part, 'w', force_zip64=True) as out:
            write_part(out)


def repeated(out, head, unit, tail, size):
    out.write(head)
    block = unit * (1 << 20 // len(unit))
    written = len(head) + len(tail)
    while written + len(block) <= size:
        out.write(block)
        written += len(block)
    out.write(unit * ((size - written) // len(unit)))
    out.write(tail)


size = megabytes << 20
# A flat run of empty elements with one outward link: the part must be rewritten whole.
package('flat-run.docx', 'customXml/item1.xml', lambda out: repeated(
    out, b'<r ' + XLINK + b'><i xlink:href="file:///etc/passwd"/>', b'<e/>', b'</r>', size))
# The same run, nested as deep as it goes.
package('deep.docx', 'customXml/item1.xml', lambda out: repeated(
    out, b'<r ' + XLINK + b'><i xlink:href="file:///etc/passwd"/>', b'<e>', b'</r>', size))
# One element with as many attributes as fit: a parser checks each against the others.
# (At most 40 MB of them: the script builds the tag in memory.)
package('attributes.docx', 'customXml/item1.xml', lambda out: out.write(
    b'<r ' + b' '.join(b'a%d=""' % i for i in range(min(size, 40 << 20) // 12)) + b'/>'))
# One attribute value the size of the part.
package('long-value.docx', 'customXml/item1.xml', lambda out: repeated(
    out, b'<r ' + XLINK + b' xlink:href="file:///', b'a', b'"/>', size))
# Entities that expand a billion times: refused at their declaration.
laughs = b'<!DOCTYPE l [<!ENTITY l0 "ha">'
for level in range(1, 10):
    laughs += b'<!ENTITY l%d "%s">' % (level, (b'&l%d;' % (level - 1)) * 10)
laughs += b']><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>&l9;</t></si></sst>'
package('laughs.docx', 'customXml/item1.xml', lambda out: out.write(laughs))
# One entity of plain text (which the check expands) of 1 MB, referenced a thousand times:
# refused at the budget of what references expand to.
package('quadratic.docx', 'customXml/item1.xml', lambda out: out.write(
    b'<!DOCTYPE r [<!ENTITY e "' + b'a' * (1 << 20) + b'">]><r>' + b'&e;' * 1000 + b'</r>'))
