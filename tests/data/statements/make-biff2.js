// Makes the Excel 2 worksheet twins of delimited statements: X.csv ->
// X_biff2.xls, a bare BIFF2 record stream written by the npm package "xlsx"
// (another writer than LibreOffice and xlwt). Fields that are plain decimal
// numbers become number cells, every other field stays text. The workbooks
// are committed; this is run by hand when a twin is added, never by the build.
//   npm install xlsx && NODE_PATH=$PWD/node_modules node make-biff2.js [X.csv ...]
//   (default: debit_credit_balance.csv)
'use strict';
const fs = require('fs');
const path = require('path');
const XLSX = require('xlsx');

const files = process.argv.length > 2 ? process.argv.slice(2) : ['debit_credit_balance.csv'];
for (const csv of files) {
  const text = fs.readFileSync(path.resolve(__dirname, csv), 'utf8');
  const book = XLSX.read(text, { type: 'string', raw: true });
  const sheet = book.Sheets[book.SheetNames[0]];
  for (const ref of Object.keys(sheet)) {
    if (ref[0] === '!') continue;
    const cell = sheet[ref];
    if (cell.t === 's' && /^-?\d+(\.\d+)?$/.test(cell.v)) {
      cell.t = 'n';
      cell.v = Number(cell.v);
    }
  }
  const out = csv.replace(/\.[^.]*$/, '') + '_biff2.xls';
  XLSX.writeFile(book, path.resolve(__dirname, out), { bookType: 'biff2' });
  console.log(out);
}
