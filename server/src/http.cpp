#include "http.h"

#include <httplib.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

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

class Connection;

// What a connection is doing, for choosing which one makes room.
enum class Phase {
  idle,     // waiting for the next request
  head,     // receiving a request head
  body,     // receiving a request body
  working,  // the whole request is in: its endpoint is at work
  answer,   // sending the answer
};

// Every connection being served, with its phase and since when it is in it.
class ConnectionTable {
 public:
  struct Entry {
    Connection* conn;
    long long sock;
    Phase phase;
    Clock::time_point since;
    bool evicted;
  };

  void add(Connection* c, long long sock) {
    std::lock_guard lock(mu_);
    entries_.push_back({c, sock, Phase::idle, Clock::now(), false});
  }
  void remove(Connection* c) {
    std::lock_guard lock(mu_);
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.conn == c; }),
                   entries_.end());
  }
  void set(Connection* c, Phase phase) {
    std::lock_guard lock(mu_);
    for (auto& e : entries_)
      if (e.conn == c) {
        e.phase = phase;
        e.since = Clock::now();
      }
  }
  bool evicted(Connection* c) {
    std::lock_guard lock(mu_);
    for (const auto& e : entries_)
      if (e.conn == c) return e.evicted;
    return false;
  }

  // Ends the connection that matters least: the one idle longest, else the
  // one whose request has been arriving (or whose answer has been leaving)
  // longest. A request whose endpoint is at work is never cut. False when
  // every connection is at work.
  bool evictOne() {
    std::lock_guard lock(mu_);
    Entry* pick = nullptr;
    auto rank = [](const Entry& e) { return e.phase == Phase::idle ? 0 : 1; };
    for (auto& e : entries_) {
      if (e.evicted || e.phase == Phase::working) continue;
      if (!pick || rank(e) < rank(*pick) || (rank(e) == rank(*pick) && e.since < pick->since)) pick = &e;
    }
    if (!pick) return false;
    pick->evicted = true;
    // Whatever its thread waits on wakes and fails; the thread closes it.
    platform::endReading(pick->sock);
    platform::endSending(pick->sock);
    return true;
  }

 private:
  std::mutex mu_;
  std::vector<Entry> entries_;
};

// The connection served on this thread, for the questions of the routes.
thread_local Connection* tCurrent = nullptr;

// One connection as cpp-httplib reads and writes it. Bytes received ahead of
// what the library asked for (the head, the start of a body, a pipelined
// request) wait in `buf_` and are handed over first.
class Connection final : public httplib::Stream {
 public:
  enum class Head { complete, closed, timeout, tooLarge, stopped };

  Connection(socket_t sock, const HttpLimits& limits, ConnectionTable& table, std::function<bool()> stopping)
      : sock_(sock), limits_(limits), table_(table), stopping_(std::move(stopping)) {
    platform::connectionEnds(sock, remoteIp_, remotePort_, localIp_, localPort_);
    table_.add(this, sock);
  }
  ~Connection() override { table_.remove(this); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  bool is_readable() const override {
    return pos_ < buf_.size() || const_cast<Connection*>(this)->await(false, limits_.readTime, true);
  }
  bool is_writable() const override { return const_cast<Connection*>(this)->await(true, limits_.writeTime, false); }

  ssize_t read(char* ptr, size_t size) override {
    ssize_t n = receive(ptr, size);
    if (n > 0) served(static_cast<std::size_t>(n));
    return n;
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (phase_ != Phase::answer) enter(Phase::answer);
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
  // stays idle too long, is ended to make room, or the server stops.
  bool awaitRequest() {
    enter(Phase::idle);
    if (pos_ < buf_.size()) return true;
    return await(false, limits_.idleTime, false);
  }

  // Reads until the buffer holds a whole request head, within the head's
  // time and size limits, counted from now; the request's own time limit
  // starts now too.
  Head readHead() {
    enter(Phase::head);
    deadline_ = Clock::now() + limits_.requestTime;
    late_ = false;
    unread_ = false;
    patient_ = false;
    servedBytes_ = 0;
    if (pos_ > 0) {
      buf_.erase(0, pos_);
      pos_ = 0;
    }
    const auto headDeadline = Clock::now() + limits_.headTime;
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
        if (stopping_() || evicted()) return Head::stopped;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(headDeadline - Clock::now()).count();
        if (left <= 0) return Head::timeout;
        if (platform::waitReadable(sock_, static_cast<int>(std::min<long long>(left, kSliceMs)))) break;
      }
    }
  }

  std::string_view head() const { return std::string_view(buf_).substr(0, headEnd_); }

  // Called once the head has been judged good: what body follows it.
  void expectBody(std::optional<std::size_t> length, bool chunked) {
    bodyLength_ = chunked ? std::nullopt : std::optional<std::size_t>(length.value_or(0));
    enter(chunked || (length && *length > 0) ? Phase::body : Phase::working);
  }

  bool late() const { return late_; }
  Clock::time_point deadline() const { return deadline_; }
  void leaveUnread(bool patient) {
    unread_ = true;
    patient_ = patient;
  }
  bool unread() const { return unread_; }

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
    closeGently();
  }

  // Closing with unread bytes waiting would reset the connection and could
  // destroy the answer before the peer reads it: the rest of what the peer
  // sends is read and dropped for a moment first, never more than that. A
  // trusted request (the page's, say an oversized workbook) may send the
  // rest of its body until its deadline, so that its browser sees the
  // answer and not a reset.
  void closeGently() {
    platform::endSending(sock_);
    auto until = Clock::now() + std::chrono::seconds(2);
    std::size_t most = std::size_t{8} << 20;
    if (patient_ && deadline_ > until) {
      until = deadline_;
      most = std::numeric_limits<std::size_t>::max();
    }
    std::size_t dropped = 0;
    char sink[16384];
    while (dropped < most && Clock::now() < until && !evicted() && !stopping_()) {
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
  void enter(Phase p) {
    phase_ = p;
    table_.set(this, p);
  }
  bool evicted() const { return table_.evicted(const_cast<Connection*>(this)); }

  // Bytes handed to the library: once the announced body is all there, the
  // request is at work.
  void served(std::size_t n) {
    servedBytes_ += n;
    if (phase_ == Phase::body && bodyLength_ && servedBytes_ >= headEnd_ + *bodyLength_) enter(Phase::working);
  }

  // Waits until the socket can be read (or written), in short slices, up to
  // `limit` from now and, while a request arrives, never past its deadline.
  bool await(bool forWrite, std::chrono::milliseconds limit, bool requestBound) {
    auto until = Clock::now() + limit;
    const bool byDeadline = requestBound && phase_ != Phase::idle && deadline_ < until;
    if (byDeadline) until = deadline_;
    for (;;) {
      if (stopping_() || evicted()) return false;
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
      if (left <= 0) {
        if (byDeadline) late_ = true;
        return false;
      }
      int slice = static_cast<int>(std::min<long long>(left, kSliceMs));
      if (forWrite ? platform::waitWritable(sock_, slice) : platform::waitReadable(sock_, slice)) return true;
    }
  }

  ssize_t receive(char* ptr, size_t size) {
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
        if (n == -1 || !await(false, limits_.readTime, true)) {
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

  socket_t sock_;
  const HttpLimits& limits_;
  ConnectionTable& table_;
  std::function<bool()> stopping_;
  std::string remoteIp_, localIp_;
  int remotePort_ = -1, localPort_ = -1;
  std::string buf_;
  std::size_t pos_ = 0;
  std::size_t headEnd_ = 0;
  Phase phase_ = Phase::idle;
  Clock::time_point deadline_ = Clock::time_point::max();
  std::optional<std::size_t> bodyLength_;  // nothing: sent in chunks
  std::size_t servedBytes_ = 0;            // of this request, head included
  bool late_ = false;
  bool unread_ = false;
  bool patient_ = false;  // what is left unread may take until the deadline
};

// One thread for every connection, up to a limit: a connection that is slow
// to send its request never keeps another one waiting. With every place
// taken, a new connection makes room by ending the least useful one; a few
// places beyond the limit cover the moments those take to end.
class ConnectionThreads final : public httplib::TaskQueue {
 public:
  ConnectionThreads(int max, ConnectionTable& table) : max_(std::max(1, max)), table_(table) {}

  void enqueue(std::function<void()> fn) override {
    {
      std::unique_lock lock(mu_);
      while (active_ >= max_) {
        if (active_ < max_ + kSpare && table_.evictOne()) break;
        changed_.wait_for(lock, std::chrono::milliseconds(kSliceMs));
      }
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
  static constexpr int kSpare = 32;

  void finished() {
    std::lock_guard lock(mu_);
    --active_;
    changed_.notify_all();
  }

  const int max_;
  ConnectionTable& table_;
  std::mutex mu_;
  std::condition_variable changed_;
  int active_ = 0;
};

// What body a head announces: its length, or that it comes in chunks.
struct AnnouncedBody {
  std::optional<std::size_t> length;
  bool chunked = false;
};
AnnouncedBody announcedBody(std::string_view head);

class GuardedServer final : public httplib::Server {
 public:
  explicit GuardedServer(const HttpLimits& limits) : limits_(limits) {
    new_task_queue = [this] { return new ConnectionThreads(limits_.maxConnections, table_); };
  }

  // The library listens with a queue of five: a page opening its connections
  // together with a few idle ones would wait a second for each one dropped.
  void widenQueue() { platform::widenListenQueue(svr_sock_, 512); }

 private:
  bool process_and_close_socket(socket_t sock) override {
    {
      Connection c(sock, limits_, table_, [this] { return svr_sock_ == INVALID_SOCKET; });
      tCurrent = &c;
      for (int n = 1; n <= limits_.requestsPerConnection; ++n) {
        if (!c.awaitRequest()) break;
        auto head = c.readHead();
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
        auto body = announcedBody(c.head());
        c.expectBody(body.length, body.chunked);
        bool closed = false;
        bool ok = process_request(c, n == limits_.requestsPerConnection, closed, nullptr);
        if (c.unread() || c.late()) {
          c.closeGently();
          break;
        }
        if (!ok || closed) break;
      }
      tCurrent = nullptr;
    }
    platform::closeConnection(sock);
    return true;
  }

  const HttpLimits limits_;
  ConnectionTable table_;
};

AnnouncedBody announcedBody(std::string_view head) {
  AnnouncedBody out;
  head.remove_prefix(std::min(head.size(), head.find("\r\n") + 2));
  while (!head.empty()) {
    auto eol = head.find("\r\n");
    std::string_view line = head.substr(0, eol);
    head.remove_prefix(eol == std::string_view::npos ? head.size() : eol + 2);
    auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view name = line.substr(0, colon);
    std::string_view value = trimBlanks(line.substr(colon + 1));
    // headProblem has already refused lengths that are not plain numbers.
    if (sameName(name, "Content-Length")) out.length = std::stoull(std::string(value));
    if (sameName(name, "Transfer-Encoding")) out.chunked = true;
  }
  return out;
}

}  // namespace

Clock::time_point requestDeadline() { return tCurrent ? tCurrent->deadline() : Clock::time_point::max(); }
bool bodyLate() { return tCurrent && tCurrent->late(); }
void leaveBodyUnread(bool patient) {
  if (tCurrent) tCurrent->leaveUnread(patient);
}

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
