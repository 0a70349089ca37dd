#!/usr/bin/env python3
"""Builds tests/data/numfmt/date_formats_libreoffice.tsv: each row a
serial number, a date or time format, and the text that LibreOffice Calc's
TEXT function gives for them on an en-US machine. The date-rendering tests
compare against it. Needs soffice (Debian: libreoffice-calc-nogui); CI never
runs this script, it only reads the table it wrote.

    python3 tests/data/numfmt/make-date-format-table.py
"""
import os
import shutil
import subprocess
import tempfile
from xml.sax.saxutils import escape

S = 1.0 / 86400  # one second

CASES = [
    (45292, 'dd/mm/yyyy'),
    (45292, 'd-mmm-yy'),
    (45292.5, 'yyyy-mm-dd'),
    (45292, 'dddd'),
    (45322, 'ddd d mmmm yyyy'),
    (45337, 'mmmmm'),
    (45337, 'm/d/y'),
    (45337, 'mm'),
    (45337, 'd "of" mmmm'),
    (45292, 'yy'),
    (45292, 'mmmm yyyy'),
    (45292, 'mmm-yy'),
    (45292, 'dd.mm.yyyy'),
    (0.75, 'h:mm AM/PM'),
    (0.75, 'h:mm am/pm'),
    (0, 'h:mm AM/PM'),
    (0.5, 'h:mm AM/PM'),
    (0.25, 'hh:mm A/P'),
    (0.9, 'h A/P'),
    (45293.125, 'dddd h AM/PM'),
    (45292.5, 'd/m/yy h:mm:ss AM/PM'),
    (0.75 + 5 / 1440 + 7 * S, 'hh:mm:ss'),
    (5 / 1440 + 7 * S, 'mm:ss'),
    (45292.75, 'yyyy-mm-dd hh:mm'),
    (45292.3, 'dd/mm/yyyy hh:mm:ss'),
    (45657.999, 'yyyy-mm-dd hh:mm:ss'),
    (0.999999, 'hh:mm:ss'),
    (59.6 * S, 'hh:mm:ss'),
    (1.5 * S, 'mm:ss.0'),
    (1.5 * S, 'ss.000'),
    (1.234 * S, 'ss.00'),
    (59.96 * S, 'ss.0'),
    (59.96 * S, 'h:mm:ss.0'),
    (45292 - 0.004 * S, 'yyyy-mm-dd hh:mm:ss.00'),
    (1.5, '[h]:mm:ss'),
    (1 / 24, '[mm]:ss'),
    (0.0625, '[ss]'),
    (0.5, '[hhh]'),
    (1 + 1 / 24 + 1 / 1440, '[h]:mm'),
    (2 / 24 - 0.0001 * S, '[h]:mm'),
    (2 / 24 - 1 * S, '[h]:mm'),
    (1e6, '[h]'),
    (1, 'yyyy-mm-dd'),
    (60, 'yyyy-mm-dd'),
    (61, 'yyyy-mm-dd'),
    (100, 'yyyy-mm-dd'),
    (2958465, 'yyyy-mm-dd'),
    (2958465.99, 'yyyy-mm-dd hh:mm'),
    (-1, 'dd/mm/yyyy'),
    (45292, '[$-407]mmmm'),
    (45292, '[$-407]dddd'),
    (45352, '[$-40C]mmm yyyy'),
    (45292, '[$-409]mmmm d, yyyy'),
    (45292, '[$USD-409] dd'),
]

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'date_formats_libreoffice.tsv')


def fods(cases):
    rows = []
    for serial, fmt in cases:
        formula = 'of:=TEXT(%r;"%s")' % (serial, fmt.replace('"', '""'))
        rows.append('<table:table-row><table:table-cell table:formula="%s"/></table:table-row>'
                    % escape(formula, {'"': '&quot;'}))
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
            'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
            'xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2" office:version="1.2" '
            'office:mimetype="application/vnd.oasis.opendocument.spreadsheet">'
            '<office:body><office:spreadsheet><table:table table:name="S">'
            + ''.join(rows) + '</table:table></office:spreadsheet></office:body></office:document>\n')


def main():
    work = tempfile.mkdtemp()
    try:
        src = os.path.join(work, 'dates.fods')
        with open(src, 'w', encoding='utf-8') as f:
            f.write(fods(CASES))
        env = dict(os.environ, LC_ALL='en_US.UTF-8', LANG='en_US.UTF-8')
        subprocess.run(['soffice', '--headless', '-env:UserInstallation=file://' + work + '/profile',
                        '--convert-to', 'csv:Text - txt - csv (StarCalc):9,34,76,1', src, '--outdir', work],
                       check=True, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
        with open(os.path.join(work, 'dates.csv'), encoding='utf-8') as f:
            texts = [line.rstrip('\n') for line in f]
        if len(texts) != len(CASES):
            raise SystemExit('expected %d rows, got %d' % (len(CASES), len(texts)))
        with open(OUT, 'w', encoding='utf-8', newline='\n') as out:
            out.write('# serial\tformat\ttext (LibreOffice Calc, en-US); made by make-date-format-table.py\n')
            for (serial, fmt), text in zip(CASES, texts):
                if text.startswith('"') and text.endswith('"'):
                    text = text[1:-1].replace('""', '"')
                out.write('%r\t%s\t%s\n' % (float(serial), fmt, text))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    main()
