// The workbook writer: sheets, styles and pictures in, .xlsx bytes out.
export { XE, colName, cref } from './xml.js';
export { XSheet, raw, RawText } from './sheet.js';
export { XStyles, NAMED } from './styles.js';
export { workbookBlob, workbookFiles, sheetNames, XLSX_MIME } from './workbook.js';
export { zipFiles, crc32 } from './zip.js';
export { figure, prepareFigure, rasterise, exportFontCss, withExportHost } from './figure.js';
