// The progress line of a job that lasts: after PROGRESS_AFTER ms it appears
// in the host a feature names, with what the job is doing, in the
// program's words, and "Cancelar"; it goes when the job ends. Features ask
// for it through the job service: ctx.jobs.run(name, input,
// { progressLine: { host, text } }), where text(p) gives the line for the
// job's progress report p (null before the first one).

// A job that lasts longer than this shows its progress line.
export const PROGRESS_AFTER = 300;
export const STOP = 'Cancelar';

// The line in host: update(p) sets its text, done() takes it away;
// onCancel is called when "Cancelar" is pressed; cls, a class of the
// caller's own beside the line's.
export function progressLine(host, { text, onCancel, after = PROGRESS_AFTER, env = globalThis, cls = '' }) {
  const doc = host.ownerDocument;
  const el = doc.createElement('p');
  el.className = 'load-progress job-progress' + (cls ? ' ' + cls : '');
  el.setAttribute('role', 'status');
  el.hidden = true;
  const span = doc.createElement('span');
  const stop = doc.createElement('button');
  stop.type = 'button';
  stop.className = 'btn btn-small btn-ghost';
  stop.textContent = STOP;
  stop.addEventListener('click', () => onCancel());
  el.append(span, ' ', stop);
  host.appendChild(el);
  const timer = env.setTimeout(() => {
    el.hidden = false;
  }, after);
  const update = (p) => {
    const t = text(p);
    if (typeof t === 'string' && span.textContent !== t) span.textContent = t;
  };
  update(null);
  return {
    update,
    done() {
      env.clearTimeout(timer);
      el.remove();
    },
  };
}

// run (the job service's) with the progress line a job asks for: its
// "Cancelar" aborts the job as the caller's own signal does.
export function withProgressLine(run) {
  return (name, input, opts = {}) => {
    const want = opts.progressLine;
    if (!want || !want.host) return run(name, input, opts);
    const abort = new AbortController();
    const outer = opts.signal;
    const pass = () => abort.abort();
    if (outer?.aborted) abort.abort();
    else outer?.addEventListener('abort', pass);
    const line = progressLine(want.host, { text: want.text, onCancel: pass });
    const progress = (p) => {
      line.update(p);
      opts.progress?.(p);
    };
    const end = () => {
      outer?.removeEventListener('abort', pass);
      line.done();
    };
    const job = run(name, input, { ...opts, signal: abort.signal, progress });
    job.then(end, end);
    return job;
  };
}
