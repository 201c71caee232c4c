// Runs first in the head of every group page: decides the language before
// anything is drawn, and hides the body until it is translated.
(function () {
  var ok = function (l) { return l === 'es' || l === 'en' || l === 'pt'; };
  var l = window.AQUOR_LANG0;
  if (!ok(l)) {
    try { l = window.localStorage.getItem('aquor-lang'); } catch (e) { l = null; }
  }
  if (!ok(l)) {
    var b = navigator.language || 'es';
    l = /^es\b/i.test(b) ? 'es' : /^pt\b/i.test(b) ? 'pt' : 'en';
  }
  window.AQUOR_LANG = l;
  var root = document.documentElement;
  root.lang = l;
  if (l !== 'es') root.classList.add('i18n-wait');
})();
