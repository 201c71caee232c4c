// What a chart host can say of the chart it shows, for whoever saves it as
// a file: a drawing shown a part at a time (a large heat map) gives its
// whole drawing, in the source language, and a drawing to paint for its
// pixels. A host without a source is saved as the SVG it holds.
const SOURCE = Symbol.for('aquor.chart-source');

// src: { svg() → the whole chart's SVG text (untranslated), paint() → a
// drawing to paint ({ width, height, paint, data, fonts }) or null }.
export function setChartSource(host, src) {
  host[SOURCE] = src;
}

export const chartSource = (host) => (host && host[SOURCE]) || null;
