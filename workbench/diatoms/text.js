// Texts the diatom tab builds from its results, without the page: a taxon's
// label (a code with its dictionary name), the copy for a spreadsheet and
// the load targets' texts.
import { copyNum } from '../frame/format.js';
import { looksLikeCode } from './match.js';

const cell = (t) => String(t ?? '').replace(/[\t\r\n]+/g, ' ');

// A taxon as the lists write it: "ADMI (Achnanthidium minutissimum)" for a
// code the dictionary knows, else the name as written.
export function taxonLabel(name, dic) {
  const t = String(name ?? '').trim();
  if (!looksLikeCode(t)) return t;
  const n = dic.get(t.toUpperCase());
  return n ? `${t} (${n})` : t;
}

// The tab's table for a spreadsheet: per site the code and name, then per
// table its value, class and coverage (in %).
export function diatCopyText({ sites, tables, res, dec = ',' }) {
  const head = ['Sitio', 'Nombre'];
  for (const t of tables) head.push(cell(t.nombre), 'Clase', 'Cobertura (%)');
  const lines = [head];
  sites.forEach((s, i) => {
    const line = [cell(s.code), cell(s.name)];
    tables.forEach((t, k) => {
      const r = res[k][i];
      line.push(copyNum(r.value, 4, { dec, trim: true }), r.cls ? cell(r.cls.nombre) : '', copyNum(r.cover === null ? null : 100 * r.cover, 1, { dec, trim: true }));
    });
    lines.push(line);
  });
  return lines.map((l) => l.join('\t')).join('\n');
}

export const LOAD_TEXTS = {
  media: {
    title: 'Cargar una tabla de índice ponderado',
    button: 'Cargar tabla',
    text:
      'Una tabla por índice (IPS, TDI, índice sapróbico…), que se suma a las que haya. Columnas «Taxón» (o «Código», o las dos), «s» (sensibilidad o valor indicador) y «v» (peso indicador; sin ella, 1). ' +
      'Antes de la tabla puede haber una fila «Índice» con el nombre, una fila «Escala» con a y b (valor mostrado = a × valor + b) y una fila «Clase» por clase, con su límite y su nombre.',
  },
  perfil: {
    title: 'Cargar una tabla de perfiles',
    button: 'Cargar tabla',
    text:
      'Una tabla de perfiles del tipo del IBD, que se suma a las que haya. Columnas «Taxón» (o «Código»), «1» a «7» (la probabilidad de cada clase, en cualquier escala: se llevan a suma 1) y «v» (peso indicador; sin ella, 1). ' +
      'Filas opcionales antes de la tabla: «Índice», «Escala» (a y b) y «Clase» (límite y nombre).',
  },
  dic: {
    title: 'Cargar el diccionario de códigos',
    button: 'Guardar diccionario',
    text:
      'Dos columnas: el código de cuatro letras y el nombre del taxón («Código» y «Taxón» en la primera fila, si quieres). Reemplaza el diccionario guardado en la carpeta de datos, que comparten todos los grupos.',
  },
};
export const NO_DIC_ROWS = 'No se encontraron filas con un código y un nombre. Revisa que haya una columna de códigos y otra de nombres.';
