#!/usr/bin/env python3
# Writes xlsx_open_fuzz/seed-large-sheet: a workbook whose sheet part is
# over a mebibyte of XML (so it is read ahead in a second thread) yet only
# a few kilobytes deflated, behind the odd first byte that makes the fuzz
# target take the bytes as a whole file.
import io
import os
import zipfile

MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PKG = "http://schemas.openxmlformats.org/package/2006/relationships"
CT = "application/vnd.openxmlformats-officedocument.spreadsheetml."

# Rows without numbers of their own repeat exactly, so they deflate to
# almost nothing; a few numbered ones lead.
rows = [f'<row r="{r}"><c r="A{r}"><v>{r * 1.25}</v></c><c r="B{r}" t="s"><v>{r % 2}</v></c>'
        f'<c r="C{r}"><f>A{r}*2</f><v>{r * 2.5}</v></c><c r="D{r}" t="str"><v>text {r}</v></c></row>'
        for r in range(1, 11)]
rows += ['<row><c><v>-4000.125</v></c><c t="s"><v>1</v></c><c><f t="shared" si="0"/><v>2</v></c>'
         '<c t="str"><v>text</v></c></row>'] * 9000
sheet = f'<worksheet xmlns="{MAIN}"><sheetData>' + "".join(rows) + "</sheetData></worksheet>"
parts = {
    "[Content_Types].xml": '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
    '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
    f'<Override PartName="/xl/workbook.xml" ContentType="{CT}sheet.main+xml"/>'
    f'<Override PartName="/xl/worksheets/sheet1.xml" ContentType="{CT}worksheet+xml"/>'
    f'<Override PartName="/xl/sharedStrings.xml" ContentType="{CT}sharedStrings+xml"/></Types>',
    "_rels/.rels": f'<Relationships xmlns="{PKG}"><Relationship Id="rId1" '
    f'Type="{REL}/officeDocument" Target="xl/workbook.xml"/></Relationships>',
    "xl/workbook.xml": f'<workbook xmlns="{MAIN}" xmlns:r="{REL}"><sheets>'
    '<sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets></workbook>',
    "xl/_rels/workbook.xml.rels": f'<Relationships xmlns="{PKG}">'
    f'<Relationship Id="rId1" Type="{REL}/worksheet" Target="worksheets/sheet1.xml"/>'
    f'<Relationship Id="rId2" Type="{REL}/sharedStrings" Target="sharedStrings.xml"/></Relationships>',
    "xl/sharedStrings.xml": f'<sst xmlns="{MAIN}"><si><t>even</t></si><si><t>odd</t></si></sst>',
    "xl/worksheets/sheet1.xml": sheet,
}
out = io.BytesIO()
with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
    for name, text in parts.items():
        info = zipfile.ZipInfo(name, date_time=(2026, 1, 1, 0, 0, 0))
        info.compress_type = zipfile.ZIP_DEFLATED
        z.writestr(info, text.encode("utf-8"), compresslevel=9)
here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, "xlsx_open_fuzz", "seed-large-sheet"), "wb") as f:
    f.write(b"\x01" + out.getvalue())
print(len(sheet), len(out.getvalue()))
