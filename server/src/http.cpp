#include "http.h"

#include <httplib.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>

#include "httputil.h"
#include "platform.h"

namespace aquor {

namespace {

using Clock = std::chrono::steady_clock;
// How often a wait looks whether the server is stopping.
constexpr int kSliceMs = 100;
// What one receive asks for when the library wants less.
constexpr std::size_t kReadAhead = 64 * 1024;

bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

const char* reason(int status) {
  switch (status) {
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 408: return "Request Timeout";
    case 414: return "URI Too Long";
    case 431: return "Request Header Fields Too Large";
    default: return "Error";
  }
}

// One connection as cpp-httplib reads and writes it. Bytes received ahead of
// what the library asked for (the head, the start of a body, a pipelined
// request) wait in `buf_` and are handed over first.
class Connection final : public httplib::Stream {
 public:
  enum class Head { complete, closed, timeout, tooLarge, stopped };

  Connection(socket_t sock, const HttpLimits& limits) : sock_(sock), limits_(limits) {
    platform::connectionEnds(sock, remoteIp_, remotePort_, localIp_, localPort_);
  }

  bool is_readable() const override {
    return pos_ < buf_.size() || platform::waitReadable(sock_, static_cast<int>(limits_.readTime.count()));
  }
  bool is_writable() const override {
    return platform::waitWritable(sock_, static_cast<int>(limits_.writeTime.count()));
  }

  ssize_t read(char* ptr, size_t size) override {
    if (pos_ == buf_.size()) {
      // The library reads a body a few KiB at a time: one receive of up to
      // 64 KiB serves many of its reads.
      buf_.clear();
      pos_ = 0;
      const bool direct = size >= kReadAhead;
      buf_.resize(direct ? 0 : kReadAhead);
      for (;;) {
        long long n =
            direct ? platform::receiveNow(sock_, ptr, size) : platform::receiveNow(sock_, buf_.data(), kReadAhead);
        if (n >= 0) {
          if (direct) return static_cast<ssize_t>(n);
          buf_.resize(static_cast<std::size_t>(n));
          if (n == 0) return 0;
          break;
        }
        if (n == -1 || !platform::waitReadable(sock_, static_cast<int>(limits_.readTime.count()))) {
          buf_.clear();
          return -1;
        }
      }
    }
    std::size_t n = std::min(size, buf_.size() - pos_);
    std::memcpy(ptr, buf_.data() + pos_, n);
    pos_ += n;
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* ptr, size_t size) override {
    for (;;) {
      long long n = platform::sendNow(sock_, ptr, size);
      if (n >= 0) return static_cast<ssize_t>(n);
      if (n == -1) return -1;
      if (!is_writable()) return -1;
    }
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    ip = remoteIp_;
    port = remotePort_;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    ip = localIp_;
    port = localPort_;
  }
  socket_t socket() const override { return sock_; }

  // Waits for the first byte of the next request; false when the connection
  // stays idle too long, or the server stops.
  template <typename Stopping>
  bool awaitRequest(Stopping stopping) {
    if (pos_ < buf_.size()) return true;
    auto deadline = Clock::now() + limits_.idleTime;
    while (!stopping()) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      if (platform::waitReadable(sock_, static_cast<int>(std::min<long long>(left, kSliceMs)))) return true;
    }
    return false;
  }

  // Reads until the buffer holds a whole request head, within the head's
  // time and size limits, counted from now.
  template <typename Stopping>
  Head readHead(Stopping stopping) {
    if (pos_ > 0) {
      buf_.erase(0, pos_);
      pos_ = 0;
    }
    const auto deadline = Clock::now() + limits_.headTime;
    std::size_t from = 0;
    char chunk[16384];
    for (;;) {
      auto end = buf_.find("\r\n\r\n", from);
      if (end != std::string::npos) {
        if (end + 4 > limits_.headBytes) return Head::tooLarge;
        headEnd_ = end + 4;
        return Head::complete;
      }
      if (buf_.size() >= limits_.headBytes) return Head::tooLarge;
      from = buf_.size() < 3 ? 0 : buf_.size() - 3;
      long long n = platform::receiveNow(sock_, chunk, sizeof chunk);
      if (n == 0 || n == -1) return Head::closed;
      if (n > 0) {
        buf_.append(chunk, static_cast<std::size_t>(n));
        continue;
      }
      for (;;) {
        if (stopping()) return Head::stopped;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return Head::timeout;
        if (platform::waitReadable(sock_, static_cast<int>(std::min<long long>(left, kSliceMs)))) break;
      }
    }
  }

  std::string_view head() const { return std::string_view(buf_).substr(0, headEnd_); }

  // A plain-text answer written here, before the library sees the request;
  // the connection ends after it.
  void refuse(int status, std::string_view text, bool noStore = true) {
    std::string body = std::string(text) + "\n";
    std::string out = "HTTP/1.1 " + std::to_string(status) + " " + reason(status) +
                      "\r\nContent-Type: text/plain; charset=utf-8\r\nX-Content-Type-Options: nosniff" +
                      (noStore ? "\r\nCache-Control: no-store" : "") +
                      "\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    // A peer that does not read gets no more than one short wait.
    const char* p = out.data();
    std::size_t left = out.size();
    while (left > 0) {
      long long n = platform::sendNow(sock_, p, left);
      if (n == -2 && platform::waitWritable(sock_, 1000)) continue;
      if (n <= 0) return;
      p += n;
      left -= static_cast<std::size_t>(n);
    }
    // Closing with unread bytes waiting would reset the connection and could
    // destroy the answer before the peer reads it: the rest of what the peer
    // sends is read and dropped for a moment first.
    platform::endSending(sock_);
    const auto until = Clock::now() + std::chrono::seconds(2);
    std::size_t dropped = 0;
    char sink[16384];
    while (dropped < (std::size_t{8} << 20) && Clock::now() < until) {
      long long n = platform::receiveNow(sock_, sink, sizeof sink);
      if (n == 0 || n == -1) return;
      if (n > 0) {
        dropped += static_cast<std::size_t>(n);
      } else if (!platform::waitReadable(sock_, kSliceMs)) {
        continue;
      }
    }
  }

 private:
  socket_t sock_;
  const HttpLimits& limits_;
  std::string remoteIp_, localIp_;
  int remotePort_ = -1, localPort_ = -1;
  std::string buf_;
  std::size_t pos_ = 0;
  std::size_t headEnd_ = 0;
};

// One thread for every connection, up to a limit: a connection that is slow
// to send its request never keeps another one waiting.
class ConnectionThreads final : public httplib::TaskQueue {
 public:
  explicit ConnectionThreads(int max) : max_(std::max(1, max)) {}

  void enqueue(std::function<void()> fn) override {
    {
      std::unique_lock lock(mu_);
      changed_.wait(lock, [&] { return active_ < max_; });
      ++active_;
    }
    auto job = std::make_shared<std::function<void()>>(std::move(fn));
    try {
      std::thread([this, job] {
        (*job)();
        finished();
      }).detach();
    } catch (const std::system_error&) {
      // No thread to be had: this connection is served on the accepting one.
      (*job)();
      finished();
    }
  }

  void shutdown() override {
    std::unique_lock lock(mu_);
    changed_.wait(lock, [&] { return active_ == 0; });
  }

 private:
  void finished() {
    std::lock_guard lock(mu_);
    --active_;
    changed_.notify_all();
  }

  const int max_;
  std::mutex mu_;
  std::condition_variable changed_;
  int active_ = 0;
};

class GuardedServer final : public httplib::Server {
 public:
  explicit GuardedServer(const HttpLimits& limits) : limits_(limits) {
    new_task_queue = [max = limits.maxConnections] { return new ConnectionThreads(max); };
  }

  // The library listens with a queue of five: a page opening its connections
  // together with a few idle ones would wait a second for each one dropped.
  void widenQueue() { platform::widenListenQueue(svr_sock_, 512); }

 private:
  bool process_and_close_socket(socket_t sock) override {
    {
      Connection c(sock, limits_);
      auto stopping = [this] { return svr_sock_ == INVALID_SOCKET; };
      for (int n = 1; n <= limits_.requestsPerConnection; ++n) {
        if (!c.awaitRequest(stopping)) break;
        auto head = c.readHead(stopping);
        if (head == Connection::Head::timeout) {
          c.refuse(408, "la solicitud tardó demasiado en llegar");
          break;
        }
        if (head == Connection::Head::tooLarge) {
          c.refuse(431, "el encabezado de la solicitud es demasiado grande");
          break;
        }
        if (head != Connection::Head::complete) break;
        if (auto problem = headProblem(c.head(), limits_)) {
          c.refuse(problem->status, problem->text, problem->noStore);
          break;
        }
        bool closed = false;
        if (!process_request(c, n == limits_.requestsPerConnection, closed, nullptr) || closed) break;
      }
    }
    platform::closeConnection(sock);
    return true;
  }

  const HttpLimits limits_;
};

}  // namespace

std::optional<HeadProblem> headProblem(std::string_view head, const HttpLimits& limits) {
  std::optional<std::string_view> length;
  bool chunked = false;
  bool first = true;
  int hosts = 0;
  bool hostAllowed = false;
  while (!head.empty()) {
    auto eol = head.find("\r\n");
    std::string_view line = head.substr(0, eol);
    head.remove_prefix(eol == std::string_view::npos ? head.size() : eol + 2);
    if (first) {
      first = false;
      if (line.size() > limits.lineBytes) return HeadProblem{414, "la dirección es demasiado larga"};
      continue;
    }
    if (line.empty()) break;
    if (line.size() > limits.lineBytes) return HeadProblem{431, "una línea del encabezado es demasiado larga"};
    auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view name = line.substr(0, colon);
    std::string_view value = trimBlanks(line.substr(colon + 1));
    if (sameName(name, "Host")) {
      std::string_view raw = line.substr(colon + 1);
      while (!raw.empty() && (raw.front() == ' ' || raw.front() == '\t')) raw.remove_prefix(1);
      ++hosts;
      hostAllowed = localHost(raw);
    } else if (sameName(name, "Content-Length")) {
      bool digits = !value.empty() && value.size() <= 18 &&
                    std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
      if (!digits) return HeadProblem{400, "Content-Length no válido"};
      // Two lengths that disagree leave the end of the body to guesswork.
      if (length && *length != value) return HeadProblem{400, "Content-Length repetido con valores distintos"};
      length = value;
    } else if (sameName(name, "Transfer-Encoding")) {
      if (chunked || !sameName(value, "chunked")) return HeadProblem{400, "Transfer-Encoding no admitido"};
      chunked = true;
    }
  }
  if (length && chunked) return HeadProblem{400, "Transfer-Encoding y Content-Length a la vez"};
  // The answer the routes give a foreign Host, before any body is read.
  if (hosts != 1 || !hostAllowed) return HeadProblem{403, "host no permitido", false};
  return std::nullopt;
}

std::unique_ptr<httplib::Server> makeHttpServer(const HttpLimits& limits) {
  return std::make_unique<GuardedServer>(limits);
}

void afterBind(httplib::Server& server) {
  if (auto* guarded = dynamic_cast<GuardedServer*>(&server)) guarded->widenQueue();
}

}  // namespace aquor
