#!/usr/bin/env python3
# SPDX-License-Identifier: AGPL-3.0-or-later
"""Writes examples/sample.docx, the Word document the demo converts: two pages of Chinese and
Latin text in the fonts a Chinese office names (宋体, 黑体, Calibri), a table and a picture.

Written part by part as Word writes a document, with fixed times in the archive, so that the
same script always makes the same bytes. Usage: make-sample-docx.py [OUTPUT]
"""
import struct
import sys
import zipfile
import zlib
from pathlib import Path
from xml.sax.saxutils import escape

# The picture: a bar chart of the table's figures, drawn pixel by pixel.
CHART_WIDTH, CHART_HEIGHT = 480, 240
BARS = [(46, (0x2E, 0x75, 0xB6)), (71, (0xC5, 0x5A, 0x11)), (58, (0x54, 0x82, 0x35)),
        (92, (0x7F, 0x3F, 0x98))]
# Its size on the page in EMU (914400 to the inch): 5 by 2.5 inches.
CHART_EXTENT = (4572000, 2286000)


def chart_png():
    white, axis = (0xFF, 0xFF, 0xFF), (0x40, 0x40, 0x40)
    base, left, bar_width, gap = CHART_HEIGHT - 20, 40, 70, 40
    rows = []
    for y in range(CHART_HEIGHT):
        row = bytearray([0])  # PNG filter type "none"
        for x in range(CHART_WIDTH):
            colour = white
            if (x == left - 2 and 10 <= y <= base) or (y == base + 1 and left - 2 <= x < 460):
                colour = axis
            for index, (value, bar_colour) in enumerate(BARS):
                start = left + gap // 2 + index * (bar_width + gap)
                if start <= x < start + bar_width and base - value * 2 <= y <= base:
                    colour = bar_colour
            row += bytes(colour)
        rows.append(bytes(row))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data)))

    header = struct.pack(">IIBBBBB", CHART_WIDTH, CHART_HEIGHT, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'
R = 'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
WP = 'xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"'
A = 'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"'
PIC = 'xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture"'
XML = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'


def run(text, bold=False, size=None):
    props = "<w:b/>" if bold else ""
    if size:
        props += f'<w:sz w:val="{size}"/><w:szCs w:val="{size}"/>'
    props = f"<w:rPr>{props}</w:rPr>" if props else ""
    return f'<w:r>{props}<w:t xml:space="preserve">{escape(text)}</w:t></w:r>'


def paragraph(*runs, style=None, page_break_before=False):
    props = f'<w:pStyle w:val="{style}"/>' if style else ""
    props += "<w:pageBreakBefore/>" if page_break_before else ""
    props = f"<w:pPr>{props}</w:pPr>" if props else ""
    return f"<w:p>{props}{''.join(runs)}</w:p>"


TABLE = [("季度 Quarter", "销量 Units", "说明 Note"),
         ("第一季度 Q1", "46", "春节放假 Spring Festival"),
         ("第二季度 Q2", "71", "新产品上市 New model"),
         ("第三季度 Q3", "58", "暑期 Summer"),
         ("第四季度 Q4", "92", "年终促销 Year-end sale")]


def table():
    border = '<w:{0} w:val="single" w:sz="6" w:space="0" w:color="404040"/>'
    borders = "".join(border.format(side)
                      for side in ("top", "left", "bottom", "right", "insideH", "insideV"))
    widths = (2600, 1600, 4800)
    grid = "".join(f'<w:gridCol w:w="{width}"/>' for width in widths)
    rows = []
    for number, cells in enumerate(TABLE):
        header = number == 0
        shading = '<w:shd w:val="clear" w:color="auto" w:fill="D9E2F3"/>' if header else ""
        row = "".join(
            f'<w:tc><w:tcPr><w:tcW w:w="{width}" w:type="dxa"/>{shading}</w:tcPr>'
            f"{paragraph(run(text, bold=header))}</w:tc>"
            for text, width in zip(cells, widths))
        rows.append(f"<w:tr>{row}</w:tr>")
    return (f'<w:tbl><w:tblPr><w:tblW w:w="{sum(widths)}" w:type="dxa"/>'
            f"<w:tblBorders>{borders}</w:tblBorders></w:tblPr>"
            f"<w:tblGrid>{grid}</w:tblGrid>{''.join(rows)}</w:tbl>")


def picture():
    cx, cy = CHART_EXTENT
    return ('<w:p><w:pPr><w:jc w:val="center"/></w:pPr><w:r><w:drawing>'
            f'<wp:inline distT="0" distB="0" distL="0" distR="0"><wp:extent cx="{cx}" cy="{cy}"/>'
            '<wp:docPr id="1" name="销量图 Chart"/>'
            f"<a:graphic {A}>"
            '<a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture">'
            f'<pic:pic {PIC}><pic:nvPicPr><pic:cNvPr id="1" name="chart.png"/><pic:cNvPicPr/>'
            '</pic:nvPicPr><pic:blipFill><a:blip r:embed="rIdChart"/><a:stretch><a:fillRect/>'
            '</a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x="0" y="0"/>'
            f'<a:ext cx="{cx}" cy="{cy}"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/>'
            "</a:prstGeom></pic:spPr></pic:pic></a:graphicData></a:graphic></wp:inline>"
            "</w:drawing></w:r></w:p>")


def document():
    body = [
        paragraph(run("季度报告 Quarterly report"), style="Title"),
        paragraph(run("这份文档由 Pagecast 转换成 PDF 和每页一张图片。"
                      "This document is turned by Pagecast into a PDF and one picture per page.")),
        paragraph(run("正文用宋体，标题用黑体，拉丁文字用 Calibri。"
                      "Body text is set in SimSun, the title in SimHei, Latin text in Calibri.")),
        paragraph(run("各季度销量 Units sold per quarter", bold=True)),
        table(),
        paragraph(run("销量图 Chart of units sold"), style="Title", page_break_before=True),
        picture(),
        paragraph(run("第四季度销量最高。The fourth quarter sold the most.")),
    ]
    section = ('<w:sectPr><w:pgSz w:w="11906" w:h="16838"/>'
               '<w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" '
               'w:header="720" w:footer="720" w:gutter="0"/></w:sectPr>')
    return (f"{XML}<w:document {W} {R} {WP}><w:body>{''.join(body)}{section}</w:body>"
            "</w:document>")


STYLES = (
    f"{XML}<w:styles {W}><w:docDefaults><w:rPrDefault><w:rPr>"
    '<w:rFonts w:ascii="Calibri" w:hAnsi="Calibri" w:eastAsia="宋体" w:cs="Calibri"/>'
    '<w:sz w:val="22"/><w:szCs w:val="22"/><w:lang w:val="en-US" w:eastAsia="zh-CN"/>'
    "</w:rPr></w:rPrDefault><w:pPrDefault><w:pPr>"
    '<w:spacing w:after="160" w:line="276" w:lineRule="auto"/></w:pPr></w:pPrDefault>'
    "</w:docDefaults>"
    '<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/>'
    "</w:style>"
    '<w:style w:type="paragraph" w:styleId="Title"><w:name w:val="Title"/>'
    '<w:basedOn w:val="Normal"/><w:pPr><w:spacing w:after="240"/></w:pPr><w:rPr>'
    '<w:rFonts w:ascii="Calibri Light" w:hAnsi="Calibri Light" w:eastAsia="黑体"/>'
    '<w:sz w:val="44"/><w:szCs w:val="44"/></w:rPr></w:style></w:styles>')

CONTENT_TYPES = (
    f'{XML}<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
    '<Default Extension="rels" '
    'ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
    '<Default Extension="xml" ContentType="application/xml"/>'
    '<Default Extension="png" ContentType="image/png"/>'
    '<Override PartName="/word/document.xml" '
    'ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.'
    'document.main+xml"/>'
    '<Override PartName="/word/styles.xml" '
    'ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>'
    "</Types>")

RELATIONSHIPS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PACKAGE_RELS = (
    f'{XML}<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    f'<Relationship Id="rId1" Type="{RELATIONSHIPS}/officeDocument" Target="word/document.xml"/>'
    "</Relationships>")
DOCUMENT_RELS = (
    f'{XML}<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    f'<Relationship Id="rIdStyles" Type="{RELATIONSHIPS}/styles" Target="styles.xml"/>'
    f'<Relationship Id="rIdChart" Type="{RELATIONSHIPS}/image" Target="media/chart.png"/>'
    "</Relationships>")


def main():
    output = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).with_name("sample.docx"))
    parts = [("[Content_Types].xml", CONTENT_TYPES.encode()),
             ("_rels/.rels", PACKAGE_RELS.encode()),
             ("word/document.xml", document().encode()),
             ("word/styles.xml", STYLES.encode()),
             ("word/_rels/document.xml.rels", DOCUMENT_RELS.encode()),
             ("word/media/chart.png", chart_png())]
    with zipfile.ZipFile(output, "w") as archive:
        for name, data in parts:
            info = zipfile.ZipInfo(name, date_time=(1980, 1, 1, 0, 0, 0))
            # A PNG is compressed already.
            png = name.endswith(".png")
            info.compress_type = zipfile.ZIP_STORED if png else zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            archive.writestr(info, data)


if __name__ == "__main__":
    main()
