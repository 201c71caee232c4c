// The fish tables as targets of the load dialog: the sheet of fish rows of
// tab 5 ("ind") and the traits by species of tab 6 ("rasgos"). The text the
// dialog hands on goes through the same reading as a paste; a refusal is
// given back for the dialog's error line and changes nothing, a load can be
// undone from its message.
import { cornerPaste, putSheet } from './ind-paste.js';
import { rasgosPaste } from './ibi.js';
import { speciesKey } from './common.js';
import { fishTbl } from './tbl.js';

export const IND_TITLE = 'Cargar la planilla de individuos';
export const IND_TEXT =
  'Reemplaza la planilla de individuos. Una fila por pez. Primera fila: encabezados (Sitio, Especie, Longitud, Peso, Sexo, Anomalías, en cualquier orden; sobran las que no tengas). Si el encabezado de longitud dice «mm» o «cm», se toma esa unidad. El peso en gramos.';
export const IND_BUTTON = 'Cargar individuos';
export const RASGOS_TITLE = 'Cargar los rasgos por especie';
export const RASGOS_TEXT =
  'Agrega o corrige los rasgos de las especies que coincidan por nombre con la tabla de la pestaña 1. Primera fila: Especie y alguna de Origen, Tolerancia, Gremio trófico, Hábitat. Valores: nativa/exótica; intolerante/intermedia/tolerante; omnívoro/insectívoro/piscívoro/herbívoro; bentónica/columna.';
export const RASGOS_BUTTON = 'Cargar rasgos';
// Words of a sheet's name that point to each table in a workbook with
// several sheets ("Individuos", "Rasgos", "Traits", "Traços").
export const IND_HINT = ['individuo'];
export const RASGOS_HINT = ['rasgo', 'trait', 'traco'];

// The text as the whole-sheet paste takes it: ending in a line break.
export const withLineBreak = (text) => (String(text).endsWith('\n') ? String(text) : text + '\n');

// A loaded fish sheet, without the page: { error } when it is refused
// (nothing to change), else { apply(state) → { ok, message } }.
export function indLoad(text, lang = 'es') {
  const res = cornerPaste(withLineBreak(text), lang);
  if (res.error) return { error: res.error };
  return { message: res.message, apply: (state) => putSheet(state, res) };
}

// Loaded traits, without the page: the text is first read against an
// empty record, so that a refusal is known before the state is touched.
export function rasgosLoad(text, viewKeys) {
  const dry = rasgosPaste({}, text, viewKeys);
  if (dry.error) return { error: dry.error };
  return { message: dry.message, apply: (state) => rasgosPaste(state, text, viewKeys) };
}

// The two targets of a page (ctx: the features' context).
export function fishLoadTargets(ctx) {
  // After a load or its undo: the tab that shows the table, when it is open.
  const redraw = (tab) => () => {
    if (ctx.currentTab() === tab) ctx.drawTab(tab);
  };
  const run = (r, tab) => {
    if (r.error) return r.error;
    const res = ctx.undoable(r.message, () => r.apply(ctx.state), redraw(tab));
    return res && res.refused ? res.refused : undefined;
  };
  return [
    {
      id: 'ind',
      title: IND_TITLE,
      text: IND_TEXT,
      button: IND_BUTTON,
      sheetHint: IND_HINT,
      load: (text) => run(indLoad(text, ctx.lang), 'tab-ind'),
    },
    {
      id: 'rasgos',
      title: RASGOS_TITLE,
      text: RASGOS_TEXT,
      button: RASGOS_BUTTON,
      sheetHint: RASGOS_HINT,
      load: (text) => {
        const keys = new Set(fishTbl(ctx).species.map((sp) => speciesKey(sp.name)).filter((k) => k !== ''));
        return run(rasgosLoad(text, keys), 'tab-ibi');
      },
    },
  ];
}
