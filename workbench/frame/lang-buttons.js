// The language buttons (#langs [data-lang]): the language chosen is kept in
// the browser, told to the program and, unless a feature keeps it out
// (stateLang), written into the data; then the page loads again in it.
//   lang       the page's language
//   inData     whether the data carry the language
//   setLang(code)   writes it into the state and marks a save due
//   saver      flushSave
//   server()   whether the program answered
//   remember(code)  keeps it in the browser
export function setupLangButtons({ lang, inData, setLang, saver, server, remember }) {
  document.querySelectorAll('#langs [data-lang]').forEach((b) => {
    const code = b.dataset.lang;
    b.setAttribute('aria-pressed', code === lang ? 'true' : 'false');
    b.addEventListener('click', async () => {
      if (code === lang) return;
      remember(code);
      if (inData) setLang(code);
      if (server()) {
        try {
          await window.fetch('api/idioma', {
            method: 'PUT',
            headers: { 'Content-Type': 'application/json', 'X-Aquor': '1' },
            body: JSON.stringify({ idioma: code }),
          });
        } catch {
          // the reload follows whatever was stored
        }
      }
      if (inData) await saver.flushSave(false);
      window.location.reload();
    });
  });
}
