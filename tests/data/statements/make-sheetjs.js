// Makes the Office Open XML twins of delimited statements written by the npm
// package "xlsx" (another writer than LibreOffice): X.csv -> X_sheetjs.xlsx.
// Dates become date cells shown in the CSV's own order (dd/mm/yyyy when some
// date of the file has a day above 12 first, else mm/dd/yyyy), amounts with
// two decimals number cells shown as 0.00, other plain numbers General number
// cells, everything else (the header too) text. The workbooks are committed;
// this is run by hand when a twin is added, never by the build.
//   npm install --prefix /tmp/sheetjs xlsx &&
//   NODE_PATH=/tmp/sheetjs/node_modules node make-sheetjs.js [X.csv ...]
//   (default: debit_credit_balance.csv check_numbers.csv)
'use strict';
const fs = require('fs');
const path = require('path');
const XLSX = require('xlsx');

const DATE = /^(\d\d)\/(\d\d)\/(\d\d\d\d)$/;
const NUMBER = /^-?\d+(\.\d+)?$/;

// Days since 1899-12-30, the serial of a date in a 1900-based workbook.
function serial(y, m, d) {
  return (Date.UTC(y, m - 1, d) - Date.UTC(1899, 11, 30)) / 86400000;
}

const files = process.argv.length > 2 ? process.argv.slice(2) : ['debit_credit_balance.csv', 'check_numbers.csv'];
for (const csv of files) {
  const text = fs.readFileSync(path.resolve(__dirname, csv), 'utf8');
  // Read as text only, so that every field arrives as the CSV wrote it.
  const book = XLSX.read(text, { type: 'string', raw: true });
  const sheet = book.Sheets[book.SheetNames[0]];
  const cells = Object.keys(sheet).filter((ref) => ref[0] !== '!' && XLSX.utils.decode_cell(ref).r > 0);
  const dayFirst = cells.some((ref) => {
    const m = DATE.exec(String(sheet[ref].v));
    return m && Number(m[1]) > 12;
  });
  for (const ref of cells) {
    const cell = sheet[ref];
    if (cell.t !== 's') continue;
    const date = DATE.exec(cell.v);
    if (date) {
      const [a, b, y] = [Number(date[1]), Number(date[2]), Number(date[3])];
      const [d, m] = dayFirst ? [a, b] : [b, a];
      sheet[ref] = { t: 'n', v: serial(y, m, d), z: dayFirst ? 'dd/mm/yyyy' : 'mm/dd/yyyy' };
    } else if (NUMBER.test(cell.v)) {
      sheet[ref] = /\.\d\d$/.test(cell.v) ? { t: 'n', v: Number(cell.v), z: '0.00' } : { t: 'n', v: Number(cell.v) };
    }
  }
  const out = csv.replace(/\.[^.]*$/, '') + '_sheetjs.xlsx';
  XLSX.writeFile(book, path.resolve(__dirname, out), { bookType: 'xlsx' });
  console.log(out);
}
