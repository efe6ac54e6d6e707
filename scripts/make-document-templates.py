#!/usr/bin/env python3
"""Writes the shipped chain-of-custody workbook and label documents under
share/data/. Run from the source folder after changing a layout; the files it
writes are committed."""

import os
import zipfile
from xml.sax.saxutils import escape

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "share", "data")
STAMP = (2020, 1, 1, 0, 0, 0)


def write_zip(path, parts):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in parts:
            info = zipfile.ZipInfo(name, STAMP)
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, data)


# ---------------------------------------------------------------- workbook

# Widths of the columns (in characters of the default font): each cell holds
# the longest value of its list whole (a medium of 21 letters, a sample name
# of 24 characters, a date, "12:00 PM"); a longer value wraps between its
# words, and the program grows the row to hold it. The analysis captions
# stand upright in a header row tall enough for the longest analysis of the
# lists ("Total petroleum hydrocarbons") in two lines, so that ten analysis
# columns stay narrow. "Sampled by:" spans the sheet's width and wraps: a
# page names everyone who sampled one of its rows.
COLUMNS = [(1, 1, 26), (2, 2, 22), (3, 3, 12), (4, 4, 10), (5, 14, 7)]
HEADER_HEIGHT = 110

def col(n):
    s = ""
    while n:
        n, r = divmod(n - 1, 26)
        s = chr(65 + r) + s
    return s


def workbook(path):
    strings, index = [], {}

    def sid(text):
        if text not in index:
            index[text] = len(strings)
            strings.append(text)
        return index[text]

    rows = {}  # row -> list of (col, text, style)
    merges = []

    def put(r, c, text, style=0):
        rows.setdefault(r, []).append((c, text, style))

    put(1, 1, "CHAIN OF CUSTODY RECORD", 1)
    put(1, 11, "Page Page1 of Page2", 1)
    put(2, 1, "From: CompanyName", 1)
    put(3, 1, "Contact: ContactName1")
    put(4, 1, "Street1")
    put(5, 1, "City1, State1 PostalCode1, Country1")
    put(6, 1, "Phone: PhoneNumber1   Fax: FaxNumber1")
    put(7, 1, "E-mail: Email1")
    put(2, 8, "Laboratory: LabName", 1)
    put(3, 8, "LabStreet")
    put(4, 8, "LabCity, LabState LabPostalCode")
    put(5, 8, "LabCountry")
    put(6, 8, "Phone: LabPhoneNumber   Fax: LabFaxNumber")
    put(7, 8, "E-mail: LabEmail")
    put(8, 1, "Project: ProjectID1 - ProjectName1", 1)
    put(8, 8, "Location: Location1")
    put(9, 1, "Sampled by: Personnel1", 6)
    for r in range(2, 9):
        merges.append("A%d:G%d" % (r, r))
        merges.append("H%d:N%d" % (r, r))
    merges.append("A9:N9")
    merges.append("A1:J1")
    merges.append("K1:N1")
    hdr = 11
    for c, t in enumerate(["Sample", "Media", "Date", "Time"], 1):
        put(hdr, c, t, 3)
    for a in range(1, 11):
        put(hdr, 4 + a, "Analyses%02d" % a, 4)
    for rr in range(1, 11):
        r = hdr + rr
        put(r, 1, "Sample%02d" % rr, 7)
        put(r, 2, "Media%02d" % rr, 7)
        put(r, 3, "Date%02d" % rr, 7)
        put(r, 4, "Time%02d" % rr, 7)
        for a in range(1, 11):
            put(r, 4 + a, "c%02d%02d" % (rr, a), 5)
    sig = hdr + 12
    for k, (who, when) in enumerate([("Relinquished by:", "Date/Time:"), ("Received by:", "Date/Time:")] * 2):
        r = sig + k
        put(r, 1, who, 3)
        put(r, 4, when, 3)
        put(r, 8, "Remarks:" if k == 0 else "", 0)
    put(sig + 4, 1, "Samples are kept cool (4 C) from collection to the laboratory.")

    sheet_rows = []
    for r in sorted(rows):
        cells = []
        for c, text, style in sorted(rows[r]):
            if text == "":
                continue
            cells.append('<c r="%s%d" s="%d" t="s"><v>%d</v></c>' % (col(c), r, style, sid(text)))
        ht = ' ht="%d" customHeight="1"' % HEADER_HEIGHT if r == hdr else (' ht="20" customHeight="1"' if hdr < r <= hdr + 10 else "")
        sheet_rows.append('<row r="%d"%s>%s</row>' % (r, ht, "".join(cells)))
    cols = '<cols>%s</cols>' % "".join('<col min="%d" max="%d" width="%d" customWidth="1"/>' % c for c in COLUMNS)
    sheet = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
             '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
             'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
             '<sheetPr><pageSetUpPr fitToPage="1"/></sheetPr>' + cols +
             '<sheetData>' + "".join(sheet_rows) + '</sheetData>'
             '<mergeCells count="%d">%s</mergeCells>' % (len(merges), "".join('<mergeCell ref="%s"/>' % m for m in merges)) +
             '<pageMargins left="0.4" right="0.4" top="0.5" bottom="0.5" header="0.3" footer="0.3"/>'
             '<pageSetup paperSize="1" orientation="landscape" fitToWidth="1" fitToHeight="1"/>'
             '</worksheet>')
    sst = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
           '<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="%d" uniqueCount="%d">' % (len(strings), len(strings)) +
           "".join('<si><t xml:space="preserve">%s</t></si>' % escape(s) for s in strings) + '</sst>')
    styles = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
              '<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
              '<fonts count="2"><font><sz val="10"/><name val="Arial"/></font><font><b/><sz val="10"/><name val="Arial"/></font></fonts>'
              '<fills count="3"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill>'
              '<fill><patternFill patternType="solid"><fgColor rgb="FFDDDDDD"/></patternFill></fill></fills>'
              '<borders count="2"><border><left/><right/><top/><bottom/><diagonal/></border>'
              '<border><left style="thin"/><right style="thin"/><top style="thin"/><bottom style="thin"/><diagonal/></border></borders>'
              '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>'
              '<cellXfs count="8">'
              '<xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>'
              '<xf numFmtId="0" fontId="1" fillId="0" borderId="0" xfId="0" applyFont="1"/>'
              '<xf numFmtId="0" fontId="0" fillId="0" borderId="1" xfId="0" applyBorder="1"/>'
              '<xf numFmtId="0" fontId="1" fillId="2" borderId="1" xfId="0" applyFont="1" applyFill="1" applyBorder="1"/>'
              '<xf numFmtId="0" fontId="1" fillId="2" borderId="1" xfId="0" applyFont="1" applyFill="1" applyBorder="1" applyAlignment="1">'
              '<alignment wrapText="1" horizontal="center" vertical="center" textRotation="90"/></xf>'
              '<xf numFmtId="0" fontId="0" fillId="0" borderId="1" xfId="0" applyBorder="1" applyAlignment="1"><alignment horizontal="center"/></xf>'
              '<xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0" applyAlignment="1"><alignment wrapText="1" vertical="top"/></xf>'
              '<xf numFmtId="0" fontId="0" fillId="0" borderId="1" xfId="0" applyBorder="1" applyAlignment="1"><alignment wrapText="1" vertical="center"/></xf>'
              '</cellXfs><cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles></styleSheet>')
    parts = [
        ("[Content_Types].xml",
         '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
         '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
         '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
         '<Default Extension="xml" ContentType="application/xml"/>'
         '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
         '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
         '<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>'
         '<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>'
         '</Types>'),
        ("_rels/.rels",
         '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
         '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
         '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>'
         '</Relationships>'),
        ("xl/workbook.xml",
         '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
         '<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
         'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
         '<sheets><sheet name="COC" sheetId="1" r:id="rId1"/></sheets></workbook>'),
        ("xl/_rels/workbook.xml.rels",
         '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
         '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
         '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>'
         '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>'
         '<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>'
         '</Relationships>'),
        ("xl/worksheets/sheet1.xml", sheet),
        ("xl/sharedStrings.xml", sst),
        ("xl/styles.xml", styles),
    ]
    write_zip(path, parts)


# ---------------------------------------------------------------- labels

W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'


# A label's lines are spaced exactly (1.15 of the size, in twentieths of a
# point), whatever face the printing system sets the text in, so that the
# program knows how many lines a label holds; the program scales them with
# the text when it sets a label smaller.
def para(text, bold=False, size=18):
    rpr = "<w:rPr>%s<w:sz w:val=\"%d\"/></w:rPr>" % ("<w:b/>" if bold else "", size)
    line = int(round(size * 10 * 1.15))
    return ('<w:p><w:pPr><w:spacing w:before="0" w:after="0" w:line="%d" w:lineRule="exact"/></w:pPr>'
            '<w:r>%s<w:t xml:space="preserve">%s</w:t></w:r></w:p>' % (line, rpr, escape(text)))


def label_text(n):
    # The project stands on a line of its own: beside a long company name it
    # would break at its hyphens.
    return (para("Sample%d" % n, bold=True, size=22) + para("CompanyName") + para("Project1") +
            para("Seq: Sequence%d  Analyses%d" % (n, n)) + para("Pres: Preservative%d" % n) +
            para("SampleMedia1  Date1") + para("Personnel1"))


def cell(width, content, margin=100):
    return ('<w:tc><w:tcPr><w:tcW w:w="%d" w:type="dxa"/><w:tcMar><w:left w:w="%d" w:type="dxa"/>'
            '<w:top w:w="60" w:type="dxa"/></w:tcMar></w:tcPr>%s</w:tc>' % (width, margin, content))


def labels(path, page_w, page_h, margin_top, margin_side, cols, rows, label_w, label_h, barcodes):
    """Sizes in twentieths of a point."""
    n = 0
    trs = []
    for _ in range(rows):
        tcs = []
        for _ in range(cols):
            n += 1
            if barcodes:
                qr_w = 1400
                tcs.append(cell(label_w - qr_w, label_text(n)))
                tcs.append(cell(qr_w, '<w:p><w:pPr><w:spacing w:before="0" w:after="0"/></w:pPr>'
                                      '<w:r><w:t>Barcode%d</w:t></w:r></w:p>' % n, margin=40))
            else:
                tcs.append(cell(label_w, label_text(n)))
        trs.append('<w:tr><w:trPr><w:trHeight w:val="%d" w:hRule="exact"/><w:cantSplit/></w:trPr>%s</w:tr>'
                   % (label_h, "".join(tcs)))
    grid_cols = []
    for _ in range(cols):
        if barcodes:
            grid_cols += [label_w - 1400, 1400]
        else:
            grid_cols.append(label_w)
    grid = "".join('<w:gridCol w:w="%d"/>' % w for w in grid_cols)
    borders = ('<w:tblBorders><w:top w:val="dotted" w:sz="2" w:color="BBBBBB"/><w:left w:val="dotted" w:sz="2" w:color="BBBBBB"/>'
               '<w:bottom w:val="dotted" w:sz="2" w:color="BBBBBB"/><w:right w:val="dotted" w:sz="2" w:color="BBBBBB"/>'
               '<w:insideH w:val="dotted" w:sz="2" w:color="BBBBBB"/>'
               '<w:insideV w:val="%s" w:sz="2" w:color="BBBBBB"/></w:tblBorders>' % ("nil" if barcodes else "dotted"))
    table = ('<w:tbl><w:tblPr><w:tblW w:w="%d" w:type="dxa"/><w:tblLayout w:type="fixed"/>%s'
             '<w:tblCellMar><w:left w:w="0" w:type="dxa"/><w:right w:w="0" w:type="dxa"/></w:tblCellMar></w:tblPr>'
             '<w:tblGrid>%s</w:tblGrid>%s</w:tbl>' % (sum(grid_cols), borders, grid, "".join(trs)))
    body = (table + '<w:p><w:pPr><w:spacing w:before="0" w:after="0"/><w:rPr><w:sz w:val="2"/></w:rPr></w:pPr></w:p>'
            '<w:sectPr><w:pgSz w:w="%d" w:h="%d"/><w:pgMar w:top="%d" w:right="%d" w:bottom="0" w:left="%d" '
            'w:header="0" w:footer="0" w:gutter="0"/></w:sectPr>' % (page_w, page_h, margin_top, margin_side, margin_side))
    doc = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document %s '
           'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><w:body>%s</w:body></w:document>'
           % (W, body))
    styles = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:styles %s><w:docDefaults><w:rPrDefault><w:rPr>'
              '<w:rFonts w:ascii="Arial" w:hAnsi="Arial" w:cs="Arial"/><w:sz w:val="18"/></w:rPr></w:rPrDefault>'
              '</w:docDefaults></w:styles>' % W)
    parts = [
        ("[Content_Types].xml",
         '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
         '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
         '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
         '<Default Extension="xml" ContentType="application/xml"/>'
         '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
         '<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>'
         '</Types>'),
        ("_rels/.rels",
         '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
         '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
         '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>'
         '</Relationships>'),
        ("word/_rels/document.xml.rels",
         '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
         '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
         '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>'
         '</Relationships>'),
        ("word/document.xml", doc),
        ("word/styles.xml", styles),
    ]
    write_zip(path, parts)


def main():
    workbook(os.path.join(ROOT, "COCs", "Generic", "Generic COC.xlsx"))
    inch = 1440
    mm = 1440 / 25.4
    sheets = [
        # paper, form, page w, h, top margin, side margin, columns, rows, label w, h
        ("Letter", "10 Labels", int(8.5 * inch), 11 * inch, int(0.5 * inch), int(0.156 * inch), 2, 5, 4 * inch, 2 * inch),
        ("A4", "8 Labels", int(210 * mm), int(297 * mm), int(13 * mm), int(4.6 * mm), 2, 4, int(99.1 * mm), int(67.7 * mm)),
        ("Continuous", "1 Label", 4 * inch, 2 * inch, 0, 0, 1, 1, 4 * inch, 2 * inch - 240),
    ]
    labels_root = os.path.join(ROOT, "Sample Labels")
    for paper, form, pw, ph, mt, ms, cols, rows, lw, lh in sheets:
        labels(os.path.join(labels_root, "%s %s.docx" % (paper, form)), pw, ph, mt, ms, cols, rows, lw, lh, False)
        labels(os.path.join(labels_root, "Barcodes", "%s %s Barcodes.docx" % (paper, form)),
               pw, ph, mt, ms, cols, rows, lw, lh, True)


if __name__ == "__main__":
    main()
