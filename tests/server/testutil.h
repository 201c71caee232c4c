// Shared pieces of the server tests: temporary folders, raw HTTP, an
// in-process server on a system-chosen port.
#pragma once

#include <httplib.h>  // brings the system's socket headers

#ifndef _WIN32
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform.h"
#include "server.h"
#include "storage.h"

namespace aquor::test {

namespace fs = std::filesystem;

#ifdef _WIN32
using RawSocket = SOCKET;
inline void closeRaw(RawSocket s) { ::closesocket(s); }
constexpr int kSendFlags = 0;
#else
using RawSocket = int;
inline void closeRaw(RawSocket s) { ::close(s); }
constexpr int kSendFlags = MSG_NOSIGNAL;
#endif

inline RawSocket connectLoopback(int port, bool& connected) {
  RawSocket fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  connected = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  return fd;
}

// Everything until the peer closes the connection.
inline std::string readToEnd(RawSocket fd) {
  std::string out;
  char buf[65536];
  for (long long n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  return out;
}

class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    path_ = fs::temp_directory_path() / ("aquor-test-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string str() const { return path_.string(); }
  fs::path path() const { return path_; }

 private:
  fs::path path_;
};

// A text as a JSON string, quotes included: Windows paths carry backslashes,
// which the answers escape.
inline std::string jsonString(const std::string& s) { return nlohmann::json(s).dump(); }

// A path below a folder, joined with the system's separator as the program
// joins its own.
inline std::string below(std::string dir, std::initializer_list<std::string_view> names) {
  for (auto n : names) dir = joinPath(dir, n);
  return dir;
}

// Symbolic links need a privilege on Windows, and Wine makes none: there the
// parts of a test that need one are left out. Elsewhere a link that cannot be
// made is a failure of the test.
inline bool symlinkMade(const fs::path& target, const fs::path& link) {
  std::error_code ec;
  fs::create_symlink(target, link, ec);
#ifndef _WIN32
  if (ec) throw fs::filesystem_error("symlink", target, link, ec);
#endif
  return !ec;
}

inline std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void spit(const fs::path& p, std::string_view data) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

// The paths the program gives are UTF-8 text, which a plain conversion to a
// path would read in the system's code page on Windows.
inline std::string slurp(const std::string& p) { return slurp(platform::fsPath(p)); }
inline std::string slurp(const char* p) { return slurp(platform::fsPath(p)); }
inline void spit(const std::string& p, std::string_view data) { spit(platform::fsPath(p), data); }
inline void spit(const char* p, std::string_view data) { spit(platform::fsPath(p), data); }

// Sends `request` as it stands and gives everything the server answered
// before closing the connection.
inline std::string rawRequest(int port, const std::string& request) {
  bool connected = false;
  RawSocket fd = connectLoopback(port, connected);
  if (!connected) {
    closeRaw(fd);
    return {};
  }
  ::send(fd, request.data(), static_cast<int>(request.size()), 0);
  std::string out = readToEnd(fd);
  closeRaw(fd);
  return out;
}

// A connection kept open by a test: sends what it is given, reads what comes.
class RawConnection {
 public:
  explicit RawConnection(int port) : fd_(connectLoopback(port, connected_)) {}
  ~RawConnection() { closeRaw(fd_); }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;
  bool connected() const { return connected_; }
  bool send(std::string_view data) {
    while (!data.empty()) {
      long long n = ::send(fd_, data.data(), static_cast<int>(data.size()), kSendFlags);
      if (n <= 0) return false;
      data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }
  // Everything until the server closes the connection.
  std::string readAll() { return readToEnd(fd_); }

 private:
  bool connected_ = false;
  RawSocket fd_;
};

// The server on 127.0.0.1 with a temporary data folder, a small page tree and
// desktop actions that only record what they were asked.
struct ServerFixture {
  TempDir dir;
  std::string dataDir = below(dir.str(), {"Aquor Vizizozori"});
  std::vector<std::string> files;  // backing store of the tree
  PageTree tree;
  Log log;
  std::unique_ptr<PingClock> ping = std::make_unique<PingClock>([] { return Clock::now(); });
  Context ctx;
  std::unique_ptr<Server> server;
  std::mutex openedMu;
  std::vector<std::string> opened;  // "carpeta <path>" or "archivo <path>"
  int port = -1;

  explicit ServerFixture(std::vector<std::pair<std::string, std::string>> treeFiles = defaultTree(),
                         GbifSettings gbif = {"http://127.0.0.1:9", std::chrono::milliseconds(500)},
                         const HttpLimits& limits = {}) {
    fs::create_directories(dataDir);
    files.reserve(treeFiles.size() * 2);
    std::vector<TreeFile> entries;
    for (auto& [p, d] : treeFiles) {
      files.push_back(p);
      files.push_back(d);
    }
    for (std::size_t i = 0; i < files.size(); i += 2) entries.push_back({files[i], files[i + 1]});
    tree = PageTree(entries);
    ctx.dataDir = dataDir;
    ctx.tree = &tree;
    ctx.log = &log;
    ctx.ping = ping.get();
    ctx.gbif = gbif;
    ctx.openFolder = [this](const std::string& p) { record("carpeta " + p); };
    ctx.openFile = [this](const std::string& p) { record("archivo " + p); };
    for (const auto& info : kGroups) {
      ctx.groups.emplace_back(info, dataDir, &log);
      fs::create_directories(ctx.groups.back().dir());
    }
    log.openFile(dataDir + "/aquor.log");
    server = std::make_unique<Server>(ctx, limits);
    port = server->bindAny();
    server->start(nullptr);
  }
  ~ServerFixture() { server->stop(); }

  static std::vector<std::pair<std::string, std::string>> defaultTree() {
    return {{"index.html", "<!doctype html><html><head><title>Inicio</title></head><body><head></body></html>"},
            {"g/macro.html", "<html><head><title>Macro</title></head></html>"},
            {"g/peces.html", "<html lang=\"es\"><head></head></html>"},
            {"icono.png", std::string("\x89PNG\r\n\x1a\n", 8)},
            {"fuentes/OFL.txt", "SIL OPEN FONT LICENSE\n"},
            {"fuentes/a.woff2", "wOF2"},
            {"fuentes/extra/b.ttf", "ttf"}};
  }

  void record(const std::string& what) {
    std::lock_guard lock(openedMu);
    opened.push_back(what);
  }
  std::vector<std::string> openedNow() {
    std::lock_guard lock(openedMu);
    return opened;
  }

  httplib::Client client() {
    httplib::Client c("127.0.0.1", port);
    c.set_read_timeout(30, 0);
    c.set_write_timeout(30, 0);
    return c;
  }
  std::string groupFile(const char* id) { return ctx.group(id)->file(); }
  std::string groupDir(const char* id) { return ctx.group(id)->dir(); }
};

inline const httplib::Headers kTrusted{{"X-Aquor", "1"}};

// The most memory the process held at once since the last restart(), in
// bytes; nothing where the system cannot tell (Windows here: its peak
// cannot be restarted).
class PeakMemory {
 public:
  PeakMemory() { restart(); }
  void restart() {
#ifndef _WIN32
    std::ofstream("/proc/self/clear_refs") << "5";
#endif
  }
  std::optional<std::size_t> bytes() const {
#ifndef _WIN32
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
      if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
#endif
    return std::nullopt;
  }
};

}  // namespace aquor::test
