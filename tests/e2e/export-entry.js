// What the end-to-end tests and benchmarks of the chart pictures reach in
// the page: the export module with some of the chart drawings.
import { figure, withExportHost, flatten, prepareFigure, rasterise, rasteriseTogether, exportFonts } from '../../workbench/export/figure.js';
import { histSvg } from '../../workbench/fish/charts.js';
import { bioBarsSvg, CLASS_COL } from '../../workbench/analyses/charts/bars.js';
import { lineChartSvg } from '../../workbench/analyses/charts/line.js';
import { heatmapSvg, heatmapDrawing, RAMPS } from '../../workbench/analyses/charts/heatmap.js';

window.__exportTest = {
  figure, withExportHost, flatten, prepareFigure, rasterise, rasteriseTogether, exportFonts, bioBarsSvg, lineChartSvg, histSvg, CLASS_COL,
  heatmapSvg, heatmapDrawing, RAMPS,
};
