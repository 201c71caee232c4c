#include "app.h"

#include <httplib.h>

#include <nlohmann/json.hpp>

#include <thread>

#include "platform.h"

namespace aquor {

namespace {

// Stops the run at once, from any step of the start-up.
struct Fatal {
  std::string message;
};

int parsePort(const std::string& text) {
  if (text.empty() || text.size() > 5) return 47860;
  int port = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 47860;
    port = port * 10 + (c - '0');
  }
  return port <= 65535 ? port : 47860;
}

void makeFolder(const std::string& path) {
  if (Status made = platform::makeDirs(path); !made)
    throw Fatal{"No se pudo crear la carpeta de datos:\n" + path + "\n\n" + made.error().text};
}

}  // namespace

std::vector<std::string> windowArgs(const std::string& url, const std::string& profileDir) {
  return {"--app=" + url,   "--user-data-dir=" + profileDir, "--no-first-run", "--no-default-browser-check",
          "--disable-sync", "--window-size=1366,900"};
}

std::optional<WindowClosed> openWindow(const WindowLauncher& w, const std::string& url, Log& log) {
  for (const auto& exe : w.browsers) {
    auto pid = w.start(exe, windowArgs(url, w.profileDir));
    if (!pid) {
      log.line("no se pudo abrir", exe, pid.error().text);
      continue;
    }
    log.line("ventana abierta con", exe);
    auto closed = std::make_shared<std::promise<void>>();
    WindowClosed signal = closed->get_future().share();
    std::thread([closed, pid = *pid, wait = w.waitExit] {
      wait(pid);
      closed->set_value();
    }).detach();
    if (signal.wait_for(w.settle) == std::future_status::timeout) return signal;
    return std::nullopt;  // handed over to a browser that was already running
  }
  log.line("sin Edge ni Chrome: se usa el navegador predeterminado");
  w.openDefault(url);
  return std::nullopt;
}

bool aquorRunning(int port) {
  httplib::Client cli("127.0.0.1", port);
  cli.set_connection_timeout(2, 0);
  cli.set_read_timeout(2, 0);
  cli.set_write_timeout(2, 0);
  auto res = cli.Get("/api/info");
  if (!res) return false;
  auto body = nlohmann::json::parse(res->body, nullptr, false);
  if (body.is_discarded() || !body.is_object()) return false;
  auto app = body.find("app");
  return app != body.end() && app->is_string() && app->get<std::string>() == kAppIdentity;
}

int run(const Settings& s) {
  Log log;
  log.setEcho(s.echoLog);
  try {
    const int port = parsePort(s.portText);
    const std::string dataDir = joinPath(s.documentsDir, kDataFolderName);
    makeFolder(dataDir);
    bool logOpen = log.openFile(joinPath(dataDir, kLogName));

    PingClock ping(s.now);
    Context ctx;
    ctx.dataDir = dataDir;
    ctx.tree = s.tree;
    ctx.log = &log;
    ctx.ping = &ping;
    ctx.gbif = s.gbif;
    ctx.openFolder = s.openFolder;
    ctx.openFile = s.openFile;
    for (const auto& info : kGroups) {
      ctx.groups.emplace_back(info, dataDir, &log);
      makeFolder(ctx.groups.back().dir());
      importLegacy(s.documentsDir, ctx.groups.back(), log);
    }
    // Temporary files left by a run that ended in the middle of a write. Only
    // the one program holding the data folder may remove them: another one
    // running beside it could be writing them right now.
    platform::FolderLock folderLock = platform::lockFolder(dataDir);
    if (folderLock.held()) {
      int removed = removeStaleTemporaries(dataDir);
      for (const auto& g : ctx.groups) removed += removeStaleTemporaries(g.dir());
      if (removed > 0) log.line("archivos temporales de una escritura interrumpida borrados:", std::to_string(removed));
    }

    Server server(ctx);
    if (!server.bind(port)) {
      if (aquorRunning(port)) {
        log.line("Aquor ya estaba abierto; se abre otra ventana");
        s.openWindow("http://127.0.0.1:" + std::to_string(port) + "/", log);
        return 0;
      }
      if (server.bindAny() < 0)
        throw Fatal{"Aquor no pudo iniciar su servidor local.\n\nno se pudo escuchar en 127.0.0.1"};
    }
    const std::string base = "http://127.0.0.1:" + std::to_string(server.port()) + "/";
    server.start([&log](const std::string& err) { log.line("servidor:", err); });
    log.line(std::string(kDisplayName), kVersion, "en", base, "· datos:", dataDir);
    if (s.ready) s.ready(base);

    if (auto closed = s.openWindow(base, log)) {
      closed->wait();
      s.sleep(s.afterWindow);
    } else {
      for (;;) {
        s.sleep(s.watchdogEvery);
        if (ping.sinceLast() > s.pingSilence) break;
      }
    }
    log.line("Aquor se cerró");
    if (logOpen) log.closeFile();
    server.stop();
    return 0;
  } catch (const Fatal& f) {
    log.line("ERROR:", f.message);
    if (s.showFatal) s.showFatal(f.message);
    return 1;
  }
}

}  // namespace aquor
