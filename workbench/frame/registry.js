// Where features plug into the frame. A feature registers once; the frame
// calls what was registered in order, never naming the feature.

export function makeRegistry() {
  const r = {
    tabs: [],          // { id, n, title, need(D) → bool, panel() → html, render(), order }
    rowAdditions: [],  // (row, site, ctx) → void: adds the feature's per-site values
    idxVars: [],       // per-site index variables offered to correlation, PCA and the workbook
    extraKeys: [],     // state members that survive a new table
    loadTargets: [],   // load-dialog targets
    sheets: [],        // workbook sheets
    totals: [],        // run after the table's totals are refreshed
    resize: [],        // run after a width change
    boot: [],          // run at start-up, after the state is loaded, before the first drawing
    sheet: [],         // the data sheet's hooks: { beforeDraw, afterDraw, attrLook, attrTyped,
                       //   attrPasted, attrLeft, nameTyped } (each optional)
    afterTableLoad: [], // run after a whole table was pasted or loaded
    alfaAfterTable: [], // (app, holder) → void: a card drawn under the alpha tab's table
  };
  r.register = (feature) => {
    for (const [k, v] of Object.entries(feature)) {
      if (!Array.isArray(r[k])) throw new Error('unknown extension point: ' + k);
      r[k].push(...(Array.isArray(v) ? v : [v]));
    }
    r.tabs.sort((a, b) => a.n - b.n);
  };
  return r;
}
