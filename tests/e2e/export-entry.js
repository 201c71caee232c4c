// What the end-to-end tests and benchmarks of the chart pictures reach in
// the page: the export module with some of the chart drawings.
import { figure, withExportHost, flatten, prepareFigure, rasterise, rasteriseTogether, exportFonts } from '../../workbench/workbook/figure.js';
import { histSvg } from '../../workbench/fish/charts.js';
import { bioBarsSvg, CLASS_COL } from '../../workbench/charts/bars.js';
import { lineChartSvg } from '../../workbench/charts/line.js';
import { heatmapSvg, heatmapDrawing, RAMPS } from '../../workbench/charts/heatmap.js';

window.__exportTest = {
  figure, withExportHost, flatten, prepareFigure, rasterise, rasteriseTogether, exportFonts, bioBarsSvg, lineChartSvg, histSvg, CLASS_COL,
  heatmapSvg, heatmapDrawing, RAMPS,
};
