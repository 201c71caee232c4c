// A registration of tabs 5 and 6 alone, for the pages until the fish
// feature registers them with the rest of its parts.
import { renderTab5 } from './tab5.js';
import { renderTab6 } from './tab6.js';

export function fishTabsFeature(ctx) {
  return {
    name: 'fishTabs',
    tabs: [
      { id: 'tab-ind', n: 5, render: (panel) => renderTab5(ctx, panel) },
      { id: 'tab-ibi', n: 6, render: (panel) => renderTab6(ctx, panel) },
    ],
  };
}
