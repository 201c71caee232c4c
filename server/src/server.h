// The loopback HTTP server: what every request handler shares, the route
// table, and the server object that serves it.
#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "http.h"
#include "log.h"
#include "pagetree.h"
#include "storage.h"
#include "taxon.h"
#include "version.h"

namespace httplib {
class Server;
struct Request;
}  // namespace httplib

namespace aquor {

class BodyMemory;

inline constexpr const char* kDisplayName = "Aquor Veroduziri";
inline constexpr const char* kAppIdentity = "aquor-vizizozori";

using Clock = std::chrono::steady_clock;

// The last moment any page pinged, under its own lock.
class PingClock {
 public:
  explicit PingClock(std::function<Clock::time_point()> now) : now_(std::move(now)), last_(now_()) {}
  void touch() {
    auto t = now_();
    std::lock_guard lock(mu_);
    last_ = t;
  }
  Clock::duration sinceLast() {
    auto t = now_();
    std::lock_guard lock(mu_);
    return t - last_;
  }

 private:
  std::function<Clock::time_point()> now_;
  std::mutex mu_;
  Clock::time_point last_;
};

// Everything the handlers share; built before serving starts.
struct Context {
  std::string dataDir;
  std::deque<Group> groups;  // in registry order
  const PageTree* tree = nullptr;
  Log* log = nullptr;
  PingClock* ping = nullptr;
  GbifSettings gbif;
  std::function<void(const std::string& folder)> openFolder;
  std::function<void(const std::string& file)> openFile;
  std::mutex fileWriteMu;  // exported workbooks and reference files

  Group* group(std::string_view id);
};

// The HTTP server bound to 127.0.0.1, answering through the route table.
class Server {
 public:
  explicit Server(Context& ctx, const HttpLimits& limits = {});
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  bool bind(int port);  // false when the port cannot be had
  int bindAny();        // a port chosen by the system, or -1
  int port() const { return port_; }
  // Serves on a thread of its own; `onError` is called when serving ends
  // abnormally.
  void start(std::function<void(const std::string&)> onError);
  void stop();

 private:
  Context& ctx_;
  std::unique_ptr<httplib::Server> http_;
  std::unique_ptr<BodyMemory> bodyMemory_;
  std::thread thread_;
  int port_ = -1;
  std::atomic<bool> stopping_{false};
};

}  // namespace aquor
