// The macroinvertebrate metrics beyond BMWP' in tab 5: drawn under the
// built-in indices, with their own copy, their notes, the composition by
// class and order, the cards of the user's named score tables and of the
// tolerance table, and the two load targets that bring those tables in.
// bio-tab.js registers what this gives (row additions, variables, load
// targets, the part of sheet 6) with the rest of the indices.
import { macroPrepare, macroAddToRow, macroVars, MACRO_VARS } from './macro-metrics.js';
import {
  scoreTables, toleranceTable, parseValueTable, checkScoreForm, loadScoreTable, editScoreTable, removeScoreTable,
  loadToleranceTable, editToleranceTable, removeToleranceTable, parseClasses, classesText, NO_SCORE_ROWS, NO_TOL_ROWS, classScale,
} from './macro-tables.js';
import {
  macroGuideHtml, macroResultsHtml, macroResultsBody, macroNotesHtml, macroScoresHtml, macroScoresBody, macroCompHtml, macroCompBody, macroOrdersTable, macroTablesHtml, macroTolHtml,
  macroNoteParts, limNum,
} from './macro-html.js';
import { classOf, normTax } from './common.js';
import { copyNum } from '../frame/format.js';
import { decimalOf } from '../frame/numeric.js';

// Above this many sites the notes and the composition wait until they
// come near the window.
const LAZY_ROWS = 40;

// The copy of the metrics for a spreadsheet: the site, the fixed metrics,
// Hilsenhoff's index and class, and each named table's score, n, ASPT and
// class. Numbers rounded to their decimals, no grouping, the decimal mark
// given; missing values empty.
export function macroCopyText({ sites, rows, prep, dec = ',' }) {
  const num = (v, d) => copyNum(v, d, { dec, trim: true });
  const cell = (t) => String(t ?? '').replace(/[\t\r\n]+/g, ' ');
  const tolScale = prep.tol ? classScale(prep.tol.table.clases, 'max') : null;
  const scales = prep.tables.map((t) => classScale(t.table.clases, 'min'));
  const head = ['Sitio', 'Nombre', 'Taxones', ...MACRO_VARS.map((v) => v.label)];
  if (prep.tol) head.push('IBF de Hilsenhoff', 'Clase IBF');
  for (const t of prep.tables) head.push(`Puntaje ${t.table.nombre}`, `Con puntaje ${t.table.nombre}`, `ASPT ${t.table.nombre}`, `Clase ${t.table.nombre}`);
  const lines = [head];
  sites.forEach((s, i) => {
    const m = rows[i];
    const line = [cell(s.code), cell(s.name), String(m.S), ...MACRO_VARS.map((v) => num(m[v.of], v.d))];
    if (prep.tol) line.push(num(m.tol.FBI, 2), classOf(tolScale, m.tol.FBI)?.name ?? '');
    m.tables.forEach((r, j) => line.push(num(r.value, 1), String(r.n), num(r.ASPT, 2), classOf(scales[j], r.value)?.name ?? ''));
    lines.push(line);
  });
  return lines.map((l) => l.join('\t')).join('\n');
}

// What the tab part needs from bio-tab.js: the features' context and
// prepared() (macroPrepare of the drawing, shared by the site rows).
export function makeMacro(ctx, prepared) {
  const { esc } = ctx;
  let host = null;
  // What the two forms hold between drawings, the table a load is for,
  // and what redraws the tab.
  const st = {
    shown: new Set(),
    form: { nombre: '', cita: '', clasesText: '', error: '' },
    tolForm: { cita: null, clasesText: null, error: '' },
    pending: null,
    pendingTol: null,
    redraw: () => {},
  };
  const { shown, form, tolForm } = st;

  const dec = () => decimalOf(ctx.lang);
  const pen = { esc, num: (v, d) => ctx.fmt(v, d), get dec() { return dec(); }, decOut: (v) => ctx.decOut(v) };
  const dateOf = (iso) => {
    const d = new Date(iso);
    return iso && Number.isFinite(d.getTime()) ? d.toLocaleDateString(ctx.F?.locale || 'es-AR') : null;
  };

  function compute() {
    const rows = ctx.rows().rows.filter((r) => r.macro);
    return { sites: rows.map((r) => r.s), rows: rows.map((r) => r.macro), prep: prepared() };
  }

  const lazy = (el, c, draw) => {
    if (!el) return;
    if (c.sites.length > LAZY_ROWS) ctx.drawWhenNear(el, draw);
    else draw();
  };

  // Draws the part into `el` (a box of tab 5); empty is the text for no site.
  function render(el, empty, redraw) {
    host = el;
    st.redraw = redraw;
    const c = compute();
    const tol = toleranceTable(ctx.state.bio);
    if (tolForm.cita === null) {
      tolForm.cita = tol ? tol.cita : '';
      tolForm.clasesText = tol ? classesText(tol.clases, dec()) : '';
    }
    el.innerHTML =
      macroGuideHtml(pen) +
      macroResultsHtml(pen, c, empty) +
      macroScoresHtml(pen, c) +
      macroCompHtml(pen, c) +
      macroTablesHtml(pen, scoreTables(ctx.state.bio), form, shown, dateOf) +
      macroTolHtml(pen, tol, tolForm, shown, dateOf);
    // With many sites, what stands below the built-in indices is drawn as
    // it comes near the window.
    for (const [sel, body] of [['#macro-results-body', macroResultsBody], ['#macro-scores-body', macroScoresBody]]) {
      const box = el.querySelector(sel);
      lazy(box, c, () => {
        box.innerHTML = body(pen, c);
      });
    }
    const notes = el.querySelector('#macro-notes');
    lazy(notes, c, () => {
      notes.innerHTML = macroNotesHtml(pen, c);
    });
    const comp = el.querySelector('#macro-comp-body');
    lazy(comp, c, () => {
      comp.innerHTML = macroCompBody(pen, c);
      const box = comp.querySelector('#macro-orders-box');
      box.addEventListener('toggle', () => {
        const body = box.querySelector('#macro-orders-body');
        if (box.open && !body.firstChild) body.innerHTML = macroOrdersTable(pen, c);
      });
    });
    wire(c);
  }

  function wire(c) {
    host.querySelector('#macro-copy').onclick = () => {
      if (c.sites.length === 0) {
        ctx.toast('No hay sitios para copiar');
        return;
      }
      ctx.copyTable(macroCopyText({ sites: c.sites, rows: c.rows, prep: c.prep, dec: dec() }));
    };
    wireForms(ctx, host, st);
    wireButtons(ctx, host, st);
  }

  const targets = loadTargets(ctx, st);

  return {
    render, compute,
    targets,
    rowAdd: (row, vec) => macroAddToRow(row, prepared(), vec),
    vars: () => macroVars(prepared()),
    notesOf: (m) => macroNoteParts(m, prepared(), (v, d) => ctx.fmt(v, d)),
    limNum,
  };
}

// The two forms' buttons: load, and save the citation and classes.
function wireForms(ctx, host, st) {
  const { form, tolForm } = st;
  const $ = (q) => host.querySelector(q);
  const readForm = () => {
    form.nombre = $('#macro-t-nombre').value;
    form.cita = host.querySelector('#macro-t-cita').value;
    form.clasesText = host.querySelector('#macro-t-clases').value;
  };
  const readTolForm = () => {
    tolForm.cita = host.querySelector('#macro-tol-cita').value;
    tolForm.clasesText = host.querySelector('#macro-tol-clases').value;
  };

  $('#macro-t-load').onclick = () => {
    readForm();
    const refused = checkScoreForm(ctx.state.bio, form);
    form.error = refused || '';
    if (refused) {
      $('#macro-t-error').textContent = refused;
      return;
    }
    st.pending = { ...form };
    ctx.openLoadDialog('macro:puntajes');
  };
  $('#macro-t-save').onclick = () => {
    readForm();
    const probe = parseClasses(form.clasesText, 'min');
    const known = scoreTables(ctx.state.bio).some((t) => normTax(t.nombre) === normTax(form.nombre));
    const refused = probe.error || (known ? null : 'No hay una tabla con ese nombre: carga sus puntajes primero.');
    form.error = refused || '';
    if (refused) {
      $('#macro-t-error').textContent = refused;
      return;
    }
    ctx.undoable((r) => r.toast, () => editScoreTable(ctx.state, form), st.redraw);
  };
  $('#macro-tol-load').onclick = () => {
    readTolForm();
    const probe = parseClasses(tolForm.clasesText, 'max');
    tolForm.error = probe.error || '';
    if (probe.error) {
      $('#macro-tol-error').textContent = probe.error;
      return;
    }
    st.pendingTol = { ...tolForm };
    ctx.openLoadDialog('macro:tolerancia');
  };
  $('#macro-tol-save').onclick = () => {
    readTolForm();
    const probe = parseClasses(tolForm.clasesText, 'max');
    const refused = probe.error || (toleranceTable(ctx.state.bio) ? null : 'Primero carga la tabla de tolerancia.');
    tolForm.error = refused || '';
    if (refused) {
      $('#macro-tol-error').textContent = refused;
      return;
    }
    ctx.undoable((r) => r.toast, () => editToleranceTable(ctx.state, tolForm), st.redraw);
  };
}

// The buttons of the tables' lines: edit (into the form), view, remove.
function wireButtons(ctx, host, st) {
  for (const b of host.querySelectorAll('[data-mact]')) {
    const id = b.dataset.id;
    b.onclick = () => {
      switch (b.dataset.mact) {
        case 'edit': {
          const t = scoreTables(ctx.state.bio).find((x) => x.id === id);
          if (!t) return;
          Object.assign(st.form, { nombre: t.nombre, cita: t.cita, clasesText: classesText(t.clases, decimalOf(ctx.lang)), error: '' });
          st.redraw();
          break;
        }
        case 'view':
        case 'tol-view': {
          const k = b.dataset.mact === 'view' ? id : 'tol';
          if (st.shown.has(k)) st.shown.delete(k);
          else st.shown.add(k);
          st.redraw();
          break;
        }
        case 'remove': {
          const t = scoreTables(ctx.state.bio).find((x) => x.id === id);
          if (t) ctx.undoable(`Se quitó la tabla ${t.nombre}`, () => removeScoreTable(ctx.state, id), st.redraw);
          break;
        }
        case 'tol-remove':
          ctx.undoable('Se quitó la tabla de tolerancia', () => removeToleranceTable(ctx.state), st.redraw);
          break;
        default:
      }
    };
  }
}

// The load dialog's two targets: a named score table (its name, citation
// and classes taken from the form when its button was pressed) and the
// tolerance table. st: the part's shared record (forms, pending, redraw).
function loadTargets(ctx, st) {
  const scoreTarget = {
    id: 'macro:puntajes',
    title: () => `Cargar los puntajes de ${st.pending ? st.pending.nombre.trim() : ''}`,
    text: 'Hace falta una columna con la familia (o el grupo, como «Oligochaeta» u «Odonata (varias fam.)») y otra con el puntaje, de 0 a 10; conviene que la primera fila diga «Familia» y «Puntaje» o el nombre de la tabla. Reemplaza los puntajes de la tabla del mismo nombre que haya cargada.',
    button: 'Cargar puntajes',
    sheetHint: ['puntaj', 'pontua', 'score', 'escore', 'bmwp', 'famil'],
    load(text, { fileName = null } = {}) {
      if (!st.pending) return 'Escribe el nombre de la tabla antes de cargar sus puntajes.';
      const refused = checkScoreForm(ctx.state.bio, st.pending);
      if (refused) return refused;
      const own = normTax(st.pending.nombre.trim());
      if (parseValueTable(text, (c) => c.includes(own)).rows.length === 0) return NO_SCORE_ROWS;
      const f = st.pending;
      const res = ctx.undoable((r) => r.toast, () => loadScoreTable(ctx.state, f, text, fileName), () => {
        Object.assign(st.form, { nombre: '', cita: '', clasesText: '', error: '' });
        st.redraw();
      });
      st.pending = null;
      return res && res.refused ? res.refused : undefined;
    },
  };
  const TOL_HEAD = (c) => /toleran|\bibf\b|\bfbi\b|hilsenhoff|\btv\b/.test(c);
  const tolTarget = {
    id: 'macro:tolerancia',
    title: 'Cargar la tabla de tolerancia del IBF de Hilsenhoff',
    text: 'Hace falta una columna con la familia (o el grupo, como «Oligochaeta») y otra con el valor de tolerancia, de 0 (muy sensible) a 10 (muy tolerante); conviene que la primera fila diga «Familia» y «Tolerancia». Reemplaza la tabla de tolerancia que haya cargada.',
    button: 'Cargar tabla de tolerancia',
    sheetHint: ['toleran', 'hilsenhoff', 'ibf', 'fbi', 'famil'],
    load(text, { fileName = null } = {}) {
      const f = st.pendingTol || { cita: '', clasesText: '' };
      const probe = parseClasses(f.clasesText, 'max');
      if (probe.error) return probe.error;
      if (parseValueTable(text, TOL_HEAD).rows.length === 0) return NO_TOL_ROWS;
      const res = ctx.undoable((r) => r.toast, () => loadToleranceTable(ctx.state, f, text, fileName), () => {
        st.tolForm.cita = null;
        st.tolForm.error = '';
        st.redraw();
      });
      st.pendingTol = null;
      return res && res.refused ? res.refused : undefined;
    },
  };
  return [scoreTarget, tolTarget];
}

export { macroPrepare };
