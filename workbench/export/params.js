// The workbook's last sheet, "Parámetros y versión": what another person
// needs to get the same numbers again. The program and its version, when,
// the workbench and its configuration, the data file's fingerprint, what was
// counted, every choice that shaped a number on another sheet (what the
// features registered at `bookParams`) and the references. Pure: the
// fingerprint and the choices are handed in.
import { raw, RawText, Joined } from '../workbook/sheet.js';

export const PARAMS_SHEET = 'Parámetros y versión';

// The references of what every workbench computes; features add their own
// ({ ref: true } entries of bookParams).
export const REFERENCES = [
  'Shannon, C. E. (1948). A mathematical theory of communication. Bell System Technical Journal 27: 379-423, 623-656.',
  'Simpson, E. H. (1949). Measurement of diversity. Nature 163: 688.',
  'Margalef, R. (1958). Information theory in ecology. General Systems 3: 36-71.',
  'Pielou, E. C. (1966). The measurement of diversity in different types of biological collections. Journal of Theoretical Biology 13: 131-144.',
  'Jaccard, P. (1912). The distribution of the flora in the alpine zone. New Phytologist 11: 37-50.',
  'Horn, H. S. (1966). Measurement of "overlap" in comparative ecological studies. The American Naturalist 100: 419-424.',
  'Bray, J. R. y Curtis, J. T. (1957). An ordination of the upland forest communities of southern Wisconsin. Ecological Monographs 27: 325-349.',
  'Sokal, R. R. y Michener, C. D. (1958). A statistical method for evaluating systematic relationships. University of Kansas Science Bulletin 38: 1409-1438 (UPGMA).',
  'Sokal, R. R. y Rohlf, F. J. (1962). The comparison of dendrograms by objective methods. Taxon 11: 33-40 (correlación cofenética).',
  'Jolliffe, I. T. (2002). Principal component analysis, 2.ª ed. Springer, Nueva York.',
];

// The versions the program's numbers are checked against in its tests.
export const CHECKED_AGAINST = 'R 4.2 con vegan 2.6-4 y labdsv 2.0-1';

// A value as the sheet writes it: a number as a number, a { text } (words
// of the program) translated, anything else as it is (names, codes, typed
// text, file names).
const cellValue = (v) => {
  if (typeof v === 'number' || v instanceof RawText || v instanceof Joined) return v;
  if (v && typeof v === 'object' && 'text' in v) return String(v.text);
  return raw(v === null || v === undefined || v === '' ? '—' : String(v));
};

// book: the workbook being built (makeBook). p: { G, version, stamp (date
// and time of the export), view (label, or ''), unit (plural), gear, lang,
// data { archivo, bytes, sha256, where } or null, counts { sites, sitesIn,
// taxa, taxaIn }, params [{ label, value, ref? }] }.
export function paramsSheet(book, p) {
  const { S } = book;
  const sh = book.sheet(PARAMS_SHEET, 'Parámetros y versión', 'Lo necesario para obtener de nuevo los números de este libro.');
  sh.setWidths(0, [40, 90]);
  let r = 5;
  const row = (label, value, style = S.txt) => {
    sh.set(r, 0, label, S.colB);
    sh.set(r, 1, cellValue(value), style);
    r++;
  };
  sh.set(r++, 0, 'Programa y datos', S.h2);
  row('Programa', raw(`${p.G.nombre} v${p.version}`));
  row('Exportado el', raw(p.stamp));
  row('Mesa de trabajo', raw(p.G.nombre + (p.view ? ` - ${p.view}` : '')));
  row('Configuración', raw(p.G.appId));
  row('Medida', raw(p.unit));
  if (p.gear) row('Arte de muestreo', raw(p.gear));
  row('Idioma de la interfaz', raw(p.lang));
  if (p.data) {
    row('Archivo de datos', raw(p.data.archivo));
    row('SHA-256 del archivo de datos', raw(p.data.sha256), S.codeB);
    row('Tamaño del archivo de datos (bytes)', p.data.bytes, S.int);
    row('Huella calculada sobre', { text: p.data.where });
  } else {
    row('SHA-256 del archivo de datos', { text: 'no se pudo leer el archivo de datos' });
  }
  row('Sitios en la tabla', p.counts.sites, S.int);
  row('Sitios en el análisis', p.counts.sitesIn, S.int);
  row('Taxones en la tabla', p.counts.taxa, S.int);
  row('Taxones con registros en el análisis', p.counts.taxaIn, S.int);

  r++;
  sh.set(r++, 0, 'Opciones que dan forma a los números', S.h2);
  const choices = p.params.filter((x) => !x.ref);
  if (choices.length === 0) sh.set(r++, 0, 'Ninguna opción de pantalla cambia los números de este libro.', S.note);
  for (const x of choices) row(x.label, x.value);

  r++;
  sh.set(r++, 0, 'Referencias', S.h2);
  for (const text of [...REFERENCES, ...p.params.filter((x) => x.ref).map((x) => x.value)]) {
    sh.set(r++, 0, raw(String(text)), S.txt);
  }
  r++;
  row('Números comprobados con', raw(CHECKED_AGAINST));
  sh.printTitles = null;
  return sh;
}
