// Builds expected.tsv: (value, format) pairs rendered by the npm package
// numfmt (an independent implementation of spreadsheet number formats) with
// the en-US locale. Run by hand, never by CI:
//   npm install numfmt@3.2.6 && node make_expected.mjs > expected.tsv
// Columns: value (JavaScript number text), format, rendered text.
import * as numfmt from 'numfmt';

const formats = [
  '0', '0.00', '#,##0', '#,##0.00', '#.##', '0.###', '000', '?.??', '0.0,,', '#,##0,', '0,0',
  '0%', '0.00%', '0.00E+00', '##0.0E+0', '0.00E-00', '00-00', '$#,##0.00', '0.00;(0.00)',
  '#,##0.00;[Red]-#,##0.00', '0;-0;"zero"', '[>=100]0.0;[<0]-0.0;0', '# ?/?', '# ??/??', '?/8',
  '# ?/8', '?/?', '0.0_)', '0.00" kg"', '\\$0.00', '0 "USD"', '[Blue]0', '(0)', '0.0%;(0.0%)',
  '#,##0.00 "EUR"', '00.00', '# ???/???', '[<0]"neg";0', '0;;0', '#,##0.0,',
];
const values = [0, 1, -1, 0.5, 0.75, 1.005, 9.999, 12345, -1234.5678, 1234567.891, 0.000123, 3.14159, -0.001];

// Each format with a handful of values chosen round-robin keeps the table
// near a hundred rows while every format meets positive, negative and zero.
const rows = [];
formats.forEach((format, i) => {
  const picks = [values[i % values.length], values[(i + 5) % values.length], values[(i + 9) % values.length]];
  for (const v of new Set(picks)) rows.push([v, format]);
});
for (const [v, format] of rows) {
  const text = numfmt.format(format, v, { locale: 'en-US', throws: false });
  process.stdout.write(`${v}\t${format}\t${text}\n`);
}
