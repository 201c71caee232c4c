// Everything below "/g/": each group's page and its endpoints, found by name
// in one table.
#include <algorithm>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <string>

#include "endpoints.h"
#include "jsonfmt.h"
#include "platform.h"

namespace aquor {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMiB = 1024 * 1024;
constexpr std::size_t kLimitDatos = 64 * kMiB;
constexpr std::size_t kLimitExport = 256 * kMiB;
constexpr std::size_t kLimitRef = 128 * kMiB;
constexpr std::size_t kLimitAbrir = 64 * 1024;
constexpr int kMaxExportNumber = 199;
constexpr const char* kRevisionHeader = "X-Aquor-Revision";

void info(Context&, Group& g, Req&, httplib::Response& res) {
  writeJSON(res, Json{{"app", g.info().appID}, {"archivo", g.file()}, {"carpeta", g.dir()}, {"version", kVersion}});
}

void ping(Context& ctx, Group&, Req&, httplib::Response& res) {
  ctx.ping->touch();
  okAnswer(res);
}

void datos(Context& ctx, Group& g, Req& req, httplib::Response& res) {
  const std::string& m = req.method();
  if (m == "GET") {
    auto file = readFile(g.file());
    if (!file && !file.failedWith(ErrorKind::missing)) return errorAnswer(res, 500, file.error().text);
    // The revision a page sends back with its saves (see Group::save).
    setHeader(res, kRevisionHeader, revisionOf(file ? *file : std::string()));
    if (!file) {
      res.status = 204;
      return;
    }
    res.status = 200;
    res.set_content(std::move(*file), "application/json; charset=utf-8");
    return;
  }
  if (m != "PUT" && m != "POST") return errorAnswer(res, 405, "método no permitido");
  if (!trusted(req.http())) return errorAnswer(res, 403, "origen no permitido");
  auto body = req.body(kLimitDatos);
  json::Error why;
  if (!body || !json::valid(*body, &why)) {
    if (body && why.cause == json::Error::Cause::nesting)
      return errorAnswer(res, 400, "datos inválidos: " + nestingText(why.offset));
    return errorAnswer(res, 400, "datos inválidos");
  }
  // A page sends the revision it last loaded or saved; a save made over
  // another one would erase what another window saved in between.
  std::optional<std::string_view> expected;
  std::string sent = req.http().get_header_value(kRevisionHeader);
  if (req.http().has_header(kRevisionHeader)) expected = sent;
  auto saved = g.save(*body, expected);
  if (!saved) {
    const Error& e = saved.error();
    if (e.kind == ErrorKind::conflict) return errorAnswer(res, 409, e.text);
    if (e.kind == ErrorKind::invalid) return errorAnswer(res, 400, "datos inválidos: " + e.text);
    ctx.log->line("guardar", g.info().id, e.text);
    return errorAnswer(res, 500, e.kind == ErrorKind::io ? writeFailureText(e, g.file()) : e.text);
  }
  setHeader(res, kRevisionHeader, *saved);
  okAnswer(res);
}

void taxon(Context& ctx, Group&, Req& req, httplib::Response& res) {
  if (!trusted(req.http())) return errorAnswer(res, 403, "origen no permitido");
  std::string reino = req.param("reino");
  static const char* kingdoms[] = {"Animalia", "Bacteria", "Chromista", "Fungi", "Plantae", "Protozoa"};
  if (std::none_of(std::begin(kingdoms), std::end(kingdoms), [&](const char* k) { return reino == k; })) reino.clear();
  TaxResp r = taxonLookup(ctx.gbif, req.param("nombre"), req.param("genero"), req.param("especie"), reino);
  res.status = 200;
  res.set_content(r.toJson() + "\n", "application/json; charset=utf-8");
}

void idioma(Context& ctx, Group&, Req& req, httplib::Response& res) { idiomaEndpoint(ctx, req, res); }

// A new file named stem + ext, or stem + " (n)" + ext for the first n from 2
// to 199 that is free; gives the name chosen (error kind `exists` when every
// name is taken). The name is chosen and the file created under the
// file-write lock, and the file is never put over an existing one, so two
// writers never replace each other nor an older file. With `reuse`, a file of
// one of those names that already holds exactly `bytes` is the answer, and
// nothing is written.
Result<std::string> storeUnderFreeName(Context& ctx, const std::string& dir, const std::string& stem,
                                       const std::string& ext, std::string_view bytes, bool reuse = false) {
  auto nameFor = [&](int n) { return n == 1 ? stem + ext : stem + " (" + std::to_string(n) + ")" + ext; };
  std::lock_guard lock(ctx.fileWriteMu);
  if (reuse) {
    for (int n = 1; n <= kMaxExportNumber; ++n) {
      std::string path = joinPath(dir, nameFor(n));
      std::error_code ec;
      auto size = fs::file_size(platform::fsPath(path), ec);
      if (ec || size != bytes.size()) continue;
      if (auto same = readFile(path); same && *same == bytes) return nameFor(n);
    }
  }
  for (int n = 1; n <= kMaxExportNumber; ++n) {
    std::string path = joinPath(dir, nameFor(n));
    if (platform::entryAt(path) != platform::Entry::missing) continue;
    Status written = writeAtomicNew(path, bytes);
    if (written) return nameFor(n);
    if (!written.failedWith(ErrorKind::exists)) return written.error();
  }
  return fail(ErrorKind::exists, "no queda un nombre libre");
}

// The kinds of file the export stores: the workbook (the default, for a
// request without `tipo`), a chart as SVG or PNG, a table as CSV.
constexpr std::string_view kExportEndings[] = {".xlsx", ".svg", ".png", ".csv"};

// The file ending of an export's `tipo`; empty when it is none of them.
std::string exportEnding(const std::string& tipo) {
  if (tipo.empty()) return ".xlsx";
  for (auto e : kExportEndings)
    if (e.substr(1) == tipo) return std::string(e);
  return {};
}

void exportar(Context& ctx, Group& g, Req& req, httplib::Response& res) {
  if (req.method() != "POST" || !trusted(req.http())) return errorAnswer(res, 403, "no permitido");
  const std::string ext = exportEnding(req.param("tipo"));
  if (ext.empty()) return errorAnswer(res, 400, "tipo de archivo desconocido");
  const bool book = ext == ".xlsx";
  bool over = false;
  auto body = req.body(kLimitExport, &over);
  if (over)
    return errorAnswer(
        res, 413, book ? "el libro supera los 256 MiB y no se guardó" : "el archivo supera los 256 MiB y no se guardó");
  if (!body || body->empty()) return errorAnswer(res, 400, "no llegó el archivo");
  std::string stem = safeName(req.param("nombre"));
  if (stem.empty()) stem = std::string("Aquor ") + g.info().nombre;

  auto stored = storeUnderFreeName(ctx, g.dir(), stem, ext, *body);
  if (stored) return writeJSON(res, Json{{"carpeta", g.dir()}, {"nombre", *stored}, {"ok", true}});
  if (stored.failedWith(ErrorKind::exists))
    return errorAnswer(res, 409,
                       std::string(book ? "ya hay demasiados libros" : "ya hay demasiados archivos") +
                           " con el nombre \"" + stem +
                           "\" en la carpeta del grupo; elija otro nombre o mueva los anteriores");
  ctx.log->line("exportar", g.info().id, stored.error().text);
  errorAnswer(res, 500, writeFailureText(stored.error(), joinPath(g.dir(), stem + ext)));
}

// The SHA-256 of the data file's bytes as they are on disk, with their
// count: what a workbook records of the data its numbers come from.
void huella(Context&, Group& g, Req& req, httplib::Response& res) {
  if (req.method() != "GET") return errorAnswer(res, 405, "método no permitido");
  auto file = readFile(g.file());
  if (!file) {
    if (file.failedWith(ErrorKind::missing)) {
      res.status = 204;
      return;
    }
    return errorAnswer(res, 500, file.error().text);
  }
  platform::Sha256 sha;
  sha.add(*file);
  static const char* hex = "0123456789abcdef";
  std::string text;
  for (unsigned char c : sha.finish()) {
    text += hex[c >> 4];
    text += hex[c & 15];
  }
  writeJSON(res, Json{{"archivo", g.info().dataName}, {"bytes", file->size()}, {"sha256", text}});
}

// Keeps a data file's earlier content aside, in a file of its own that no
// later save or run replaces (the backup is replaced at the first save of
// every run).
void conservar(Context& ctx, Group& g, Req& req, httplib::Response& res) {
  if (req.method() != "POST" || !trusted(req.http())) return errorAnswer(res, 403, "no permitido");
  bool over = false;
  auto body = req.body(kLimitExport, &over);
  if (over) return errorAnswer(res, 413, "el contenido supera los 256 MiB y no se guardó");
  if (!body || body->empty()) return errorAnswer(res, 400, "no llegó el contenido");
  std::string stem = g.info().dataName;
  stem.resize(stem.size() - 5);  // without ".json"
  // One copy per distinct content: a file that cannot be read is kept once,
  // however often it is opened.
  auto stored = storeUnderFreeName(ctx, g.dir(), stem + ".anterior", ".json", *body, true);
  if (stored) return writeJSON(res, Json{{"carpeta", g.dir()}, {"nombre", *stored}, {"ok", true}});
  if (stored.failedWith(ErrorKind::exists)) {
    ctx.log->line("conservar", g.info().id, "no queda un nombre libre para la copia");
    return errorAnswer(res, 500, "no queda un nombre libre para la copia");
  }
  ctx.log->line("conservar", g.info().id, stored.error().text);
  errorAnswer(res, 500, writeFailureText(stored.error(), joinPath(g.dir(), stem + ".anterior.json")));
}

void referencia(Context& ctx, Group&, Req& req, httplib::Response& res) {
  if (!trusted(req.http())) return errorAnswer(res, 403, "origen no permitido");
  const std::string& m = req.method();
  if (m == "GET") {
    std::string out = "{";
    for (const auto& ref : kRefFiles) {
      auto file = readFile(joinPath(ctx.dataDir, ref.file));
      std::string value;
      if (!file || !json::compact(*file, value)) value = "null";
      if (out.size() > 1) out += ',';
      out += '"';
      out += ref.kind;
      out += "\":";
      out += value;
    }
    out += "}";
    return jsonText(res, out);
  }
  if (m != "PUT" && m != "POST") return errorAnswer(res, 405, "método no permitido");
  std::string tipo = req.param("tipo");
  const RefFile* ref = nullptr;
  for (const auto& r : kRefFiles)
    if (tipo == r.kind) ref = &r;
  if (!ref) return errorAnswer(res, 400, "tipo de referencia desconocido");
  auto body = req.body(kLimitRef);
  if (!body || !json::valid(*body)) return errorAnswer(res, 400, "referencia inválida");
  std::string path = joinPath(ctx.dataDir, ref->file);
  auto b = body->find_first_not_of(" \t\r\n");
  auto e = body->find_last_not_of(" \t\r\n");
  if (b != std::string::npos && body->compare(b, e - b + 1, "null") == 0) {
    platform::removeFile(path);
    return okAnswer(res);
  }
  Status written;
  {
    std::lock_guard lock(ctx.fileWriteMu);
    written = writeAtomic(path, *body);
  }
  if (!written) {
    ctx.log->line("referencia", ref->kind, written.error().text);
    return errorAnswer(res, 500, writeFailureText(written.error(), path));
  }
  okAnswer(res);
}

void abrirCarpeta(Context& ctx, Group& g, Req& req, httplib::Response& res) {
  if (req.method() != "POST" || !trusted(req.http())) return errorAnswer(res, 403, "no permitido");
  ctx.openFolder(g.dir());
  okAnswer(res);
}

void abrirExportacion(Context& ctx, Group& g, Req& req, httplib::Response& res) {
  if (req.method() != "POST" || !trusted(req.http())) return errorAnswer(res, 403, "no permitido");
  auto body = req.body(kLimitAbrir);
  auto members = decodeTextMembers(body ? *body : std::string(), {"nombre", "modo"});
  std::string nombre = members.values[0].value_or("");
  std::string modo = members.values[1].value_or("");
  // A name that ends in one of the export's endings opens that file; any
  // other name, a workbook.
  std::string ext = ".xlsx";
  for (auto e : kExportEndings) {
    if (nombre.size() > e.size() && std::string_view(nombre).substr(nombre.size() - e.size()) == e) {
      nombre.resize(nombre.size() - e.size());
      ext = std::string(e);
      break;
    }
  }
  std::string stem = safeName(nombre);
  if (stem.empty()) return errorAnswer(res, 400, "nombre inválido");
  if (modo == "abrir")
    ctx.openFile(joinPath(g.dir(), stem + ext));
  else
    ctx.openFolder(g.dir());
  okAnswer(res);
}

using GroupEndpoint = void (*)(Context&, Group&, Req&, httplib::Response&);

// The endpoints under "/g/<id>/api/", by exact name.
constexpr std::pair<std::string_view, GroupEndpoint> kGroupEndpoints[] = {
    {"info", info},
    {"ping", ping},
    {"datos", datos},
    {"taxon", taxon},
    {"idioma", idioma},
    {"exportar", exportar},
    {"huella", huella},
    {"conservar", conservar},
    {"referencia", referencia},
    {"abrir-carpeta", abrirCarpeta},
    {"abrir-exportacion", abrirExportacion},
};

}  // namespace

void groupRoute(Context& ctx, Req& req, httplib::Response& res) {
  const std::string& path = req.http().path;
  std::string rest = path.substr(3);
  std::string id = rest.substr(0, rest.find('/'));
  rest = rest.find('/') == std::string::npos ? std::string() : rest.substr(rest.find('/') + 1);
  Group* g = ctx.group(id);
  if (!g) return errorAnswer(res, 404, "404 page not found");
  if (rest.empty()) {
    if (path.back() != '/') return redirect(res, req.http(), 302, "/g/" + id + "/");
    if (auto page = ctx.tree->file("g/" + id + ".html")) return pagina(ctx, res, *page);
    return errorAnswer(res, 404, "404 page not found");
  }
  if (rest.rfind("api/", 0) == 0) {
    std::string_view name = std::string_view(rest).substr(4);
    for (const auto& [endpoint, handler] : kGroupEndpoints)
      if (name == endpoint) return handler(ctx, *g, req, res);
  }
  errorAnswer(res, 404, "404 page not found");
}

}  // namespace aquor
