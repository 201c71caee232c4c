// The interface language and the number formats that go with it.

export const LANGS = ['es', 'en', 'pt'];
export const LOCALES = { es: 'es-AR', en: 'en-US', pt: 'pt-BR' };

// The language of a page: what the server injected, else what the browser
// remembers, else the browser's own language.
export function chooseLang(injected, stored, browserLang) {
  if (LANGS.includes(injected)) return injected;
  if (LANGS.includes(stored)) return stored;
  const b = String(browserLang || 'es');
  if (/^es\b/i.test(b)) return 'es';
  if (/^pt\b/i.test(b)) return 'pt';
  return 'en';
}

// Number formatting for one language.
export function makeFormat(lang) {
  const locale = LOCALES[lang] || LOCALES.es;
  const cache = new Map();
  const formatter = (d) => {
    let f = cache.get(d);
    if (!f) {
      f = new Intl.NumberFormat(locale, { minimumFractionDigits: d, maximumFractionDigits: d });
      cache.set(d, f);
    }
    return f;
  };
  return {
    lang,
    locale,
    decimal: lang === 'en' ? '.' : ',',
    // A number for people: exactly d decimals in the language's locale, "—"
    // when there is no number.
    fmt(v, d = 0) {
      if (v === null || v === undefined || v === '' || !Number.isFinite(Number(v))) return '—';
      const out = formatter(d).format(Number(v));
      return out === '-0' || /^-0[.,]0*$/.test(out) ? out.slice(1) : out;
    },
    // English only: "0,5–1,2" written in the page source becomes "0.5–1.2".
    dec(s) {
      return lang === 'en' ? String(s).replace(/(\d),(?=\d)/g, '$1.') : String(s);
    },
    // A number to read or edit: its shortest text with the language's decimal mark.
    decOut(x) {
      const s = String(x);
      return lang === 'en' ? s : s.replace('.', ',');
    },
  };
}
