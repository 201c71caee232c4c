// The notice at the top of the page (#notice, #noticeText, #noticeOk).

// showNotice(text, warn, { append }). With `append`, a notice already shown
// keeps its words and its warning, and these follow in an element of their
// own, so each notice is translated whole and on its own.
export function makeNotice() {
  const $ = (sel) => document.querySelector(sel);
  return (text, warn = false, { append = false } = {}) => {
    const shown = !$('#notice').hidden && $('#noticeText').textContent !== '';
    if (append && shown) {
      const more = document.createElement('span');
      more.textContent = text;
      $('#noticeText').append(' ', more);
    } else $('#noticeText').textContent = text;
    if (!(append && shown)) $('#notice').classList.toggle('warn', warn);
    $('#notice').hidden = false;
  };
}
