// The outer guard, the route table, the global endpoints, the pages and
// static files of the embedded tree, and the server that serves them.
#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "endpoints.h"
#include "http.h"
#include "platform.h"

namespace aquor {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMiB = 1024 * 1024;
constexpr std::size_t kLimitIdioma = 1024;

// A file time in the RFC 3339 form with whole seconds and the local offset.
std::string rfc3339(fs::file_time_type t) {
  auto sys = std::chrono::time_point_cast<std::chrono::system_clock::duration>(std::chrono::file_clock::to_sys(t));
  const platform::LocalTime l = platform::localTime(std::chrono::system_clock::to_time_t(sys));
  char buf[96];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", l.year, l.month, l.day, l.hour, l.minute, l.second);
  std::string out = buf;
  long off = l.utcOffset;
  if (off == 0) return out + "Z";
  char sign = off < 0 ? '-' : '+';
  off = std::labs(off);
  std::snprintf(buf, sizeof buf, "%c%02ld:%02ld", sign, off / 3600, (off % 3600) / 60);
  return out + buf;
}

void estado(Context& ctx, httplib::Response& res) {
  Json grupos = Json::object();
  for (auto& g : ctx.groups) {
    Json entry = {{"datos", false}};
    std::error_code ec;
    fs::path file = platform::fsPath(g.file());
    auto size = fs::file_size(file, ec);
    if (!ec && size > 0) {
      auto when = fs::last_write_time(file, ec);
      if (!ec) entry = {{"datos", true}, {"modificado", rfc3339(when)}};
    }
    grupos[g.info().id] = entry;
  }
  writeJSON(res, Json{{"carpeta", ctx.dataDir}, {"grupos", grupos}, {"version", kVersion}});
}

void staticFile(const Context& ctx, const httplib::Request& req, httplib::Response& res);

void handle(Context& ctx, Req& req, httplib::Response& res) {
  const httplib::Request& r = req.http();
  if (!localHost(r.get_header_value("Host"))) return errorAnswer(res, 403, "host no permitido");
  setHeader(res, "Cache-Control", "no-store");
  setHeader(res, "X-Content-Type-Options", "nosniff");
  // No other site may show these pages in a frame of its own.
  setHeader(res, "Content-Security-Policy", "frame-ancestors 'none'");
  setHeader(res, "X-Frame-Options", "DENY");
  // Without a length the body would be read until the peer closes; nothing
  // runs for such a request, and an untrusted one learns no more than 403.
  if (req.lengthMissing()) {
    if (!trusted(r)) return errorAnswer(res, 403, "no permitido");
    return errorAnswer(res, 411, "falta la longitud del contenido (Content-Length)");
  }

  const std::string& path = r.path;
  if (std::string clean = cleanPath(path); clean != path) return redirect(res, r, 301, clean);
  if (path == "/g") return redirect(res, r, 301, "/g/");

  if (path == "/api/info")
    return writeJSON(res, Json{{"app", kAppIdentity}, {"carpeta", ctx.dataDir}, {"version", kVersion}});
  if (path == "/api/ping") {
    ctx.ping->touch();
    return okAnswer(res);
  }
  if (path == "/api/estado") return estado(ctx, res);
  if (path == "/api/idioma") return idiomaEndpoint(ctx, req, res);
  if (path == "/api/abrir-carpeta") {
    if (r.method != "POST" || !trusted(r)) return errorAnswer(res, 403, "no permitido");
    ctx.openFolder(ctx.dataDir);
    return okAnswer(res);
  }
  if (path.rfind("/g/", 0) == 0) return groupRoute(ctx, req, res);
  staticFile(ctx, r, res);
}

void staticFile(const Context& ctx, const httplib::Request& req, httplib::Response& res) {
  const std::string& path = req.path;
  if (path == "/" || path == "/index.html") {
    if (auto page = ctx.tree->file("index.html")) return pagina(ctx, res, *page);
  }
  std::string rel = path.substr(1);
  bool wantsDir = !rel.empty() && rel.back() == '/';
  if (wantsDir) rel.pop_back();
  if (!wantsDir && !rel.empty()) {
    if (auto data = ctx.tree->file(rel)) {
      res.status = 200;
      res.set_content(std::string(*data), contentType(rel));
      return;
    }
  }
  if (ctx.tree->isDir(rel)) {
    if (!wantsDir && !rel.empty()) return redirect(res, req, 301, path + "/");
    std::string listing = "<!doctype html>\n<meta name=\"viewport\" content=\"width=device-width\">\n<pre>\n";
    for (const auto& name : ctx.tree->list(rel)) {
      std::string e = htmlEscape(name);
      listing += "<a href=\"" + htmlEscape(escapePath(name)) + "\">" + e + "</a>\n";
    }
    listing += "</pre>\n";
    res.status = 200;
    res.set_content(std::move(listing), "text/html; charset=utf-8");
    return;
  }
  errorAnswer(res, 404, "404 page not found");
}

}  // namespace

void pagina(const Context& ctx, httplib::Response& res, std::string_view page) {
  std::string body(page);
  std::string lang = idioma(ctx.dataDir);
  if (!lang.empty()) {
    auto at = body.find("<head>");
    if (at != std::string::npos) body.insert(at + 6, "\n<script>window.AQUOR_LANG0=\"" + lang + "\";</script>");
  }
  res.status = 200;
  res.set_content(std::move(body), "text/html; charset=utf-8");
}

void idiomaEndpoint(Context& ctx, Req& req, httplib::Response& res) {
  const std::string& m = req.method();
  if (m == "GET") return writeJSON(res, Json{{"idioma", idioma(ctx.dataDir)}});
  if (m != "PUT" && m != "POST") return errorAnswer(res, 405, "método no permitido");
  if (!trusted(req.http())) return errorAnswer(res, 403, "no permitido");
  auto body = req.body(kLimitIdioma);
  if (!body) return errorAnswer(res, 400, "idioma no válido");
  auto members = decodeTextMembers(*body, {"idioma"});
  const auto& v = members.values[0];
  if (!members.ok || members.wrongType || !v || (*v != "en" && *v != "es" && *v != "pt"))
    return errorAnswer(res, 400, "idioma no válido");
  if (Status written = setIdioma(ctx.dataDir, *v); !written) return errorAnswer(res, 500, written.error().text);
  okAnswer(res);
}

Group* Context::group(std::string_view id) {
  for (auto& g : groups)
    if (id == g.info().id) return &g;
  return nullptr;
}

Server::Server(Context& ctx, const HttpLimits& limits)
    : ctx_(ctx), http_(makeHttpServer(limits)), bodyMemory_(std::make_unique<BodyMemory>(limits.bodyMemory)) {
  // Answers are never compressed: over the loopback interface compression
  // only costs time (the library would pick brotli for a page, about 200 ms
  // for a workbench page). The library decides from the request's
  // Accept-Encoding after the handler returns, so the header is dropped from
  // the request, which the library owns and hands over as const.
  auto noCompression = [](const httplib::Request& r) {
    const_cast<httplib::Request&>(r).headers.erase("Accept-Encoding");
  };
  auto plain = [this, noCompression](const httplib::Request& r, httplib::Response& res) {
    noCompression(r);
    Req req(r, nullptr);
    handle(ctx_, req, res);
  };
  auto withBody = [this, noCompression](const httplib::Request& r, httplib::Response& res,
                                        const httplib::ContentReader& reader) {
    noCompression(r);
    // The library would hand a multipart body only to a multipart reader, and
    // fail on the plain one the endpoints use: every body is read as it came.
    if (r.is_multipart_form_data()) {
      auto& headers = const_cast<httplib::Request&>(r).headers;
      std::string type = r.get_header_value("Content-Type");
      headers.erase("Content-Type");
      headers.emplace("X-Aquor-Content-Type", type);
    }
    std::size_t length = 0;
    {
      Req req(r, &reader, bodyMemory_.get());
      handle(ctx_, req, res);
      req.leaveRest();
      length = req.announcedLength();
      // A body that came too slowly, or found no room in time, gets the
      // same answer whatever the endpoint.
      if (req.refusal() == 408) {
        errorAnswer(res, 408, "la solicitud tardó demasiado en llegar");
      } else if (req.refusal() == 503) {
        errorAnswer(res, 503, "el programa está recibiendo demasiados datos a la vez; vuelve a intentarlo");
      }
      // The answer says that the connection ends with it.
      if (req.leftUnread() || req.refusal()) {
        auto& headers = const_cast<httplib::Request&>(r).headers;
        headers.erase("Connection");
        headers.emplace("Connection", "close");
      }
    }
    // A large body leaves the heap at its peak: give the free part back.
    if (length >= kMiB) platform::releaseMemory();
  };
  const std::string all = ".*";
  http_->Get(all, plain);
  http_->Options(all, plain);
  http_->Post(all, withBody);
  http_->Put(all, withBody);
  http_->Patch(all, withBody);
  http_->Delete(all, withBody);
  http_->set_socket_options([](auto sock) { platform::prepareListeningSocket(static_cast<long long>(sock)); });
  http_->set_tcp_nodelay(true);
}

Server::~Server() { stop(); }

bool Server::bind(int port) {
  if (port == 0) return bindAny() > 0;
  if (!http_->bind_to_port("127.0.0.1", port)) return false;
  afterBind(*http_);
  port_ = port;
  return true;
}

int Server::bindAny() {
  port_ = http_->bind_to_any_port("127.0.0.1");
  if (port_ > 0) afterBind(*http_);
  return port_;
}

void Server::start(std::function<void(const std::string&)> onError) {
  thread_ = std::thread([this, onError = std::move(onError)] {
    if (!http_->listen_after_bind() && !stopping_ && onError) onError("la escucha terminó con un error");
  });
  for (int i = 0; i < 2000 && !http_->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void Server::stop() {
  stopping_ = true;
  http_->stop();
  if (thread_.joinable()) thread_.join();
}

}  // namespace aquor
