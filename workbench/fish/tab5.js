// Tab 5 of the fish workbench, drawn by the frame when it is opened.
import { NOT_YET } from '../frame/page.js';

export function renderTab5(ctx, host) {
  host.innerHTML = `<div class="card"><p class="empty">${ctx.esc(NOT_YET)}</p></div>`;
}
