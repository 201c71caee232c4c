// The connections under the routes. cpp-httplib parses each request and writes
// its answer; this layer owns the connection around it: one thread per
// connection, the whole request (head and body) within one time limit, the
// head within a size limit, heads whose framing is ambiguous refused before
// any body is read, and a full table of connections making room for a new one
// by closing the oldest idle or slowest ones.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace httplib {
class Server;
}

namespace aquor {

struct HttpLimits {
  std::chrono::milliseconds headTime{10000};        // the whole request head, from its first byte
  std::chrono::milliseconds requestTime{60000};     // head and body together, from the head's first byte
  std::size_t bodyMemory = std::size_t{320} << 20;  // what the bodies of all requests hold in memory at once
  std::size_t headBytes = 64 * 1024;                // the whole request head
  std::size_t lineBytes = 8 * 1024;                 // the request line, and each header line
  std::chrono::milliseconds idleTime{10000};        // a kept-alive connection waiting for its next request
  std::chrono::milliseconds readTime{10000};        // each wait for more of a body
  std::chrono::milliseconds writeTime{60000};       // each wait to send more of an answer
  // Connections served at once. One more, when all are taken, closes the
  // one that has been idle longest, or else the one whose request has been
  // arriving longest (never one whose request is being carried out).
  int maxConnections = 1024;
  int requestsPerConnection = 100;
};

// What is wrong with a complete request head (request line, header lines and
// the blank line), as the status and text of the answer; nothing when it can
// be handed on. The Host header is judged here, as it came: the library
// would decode escapes in it and keep only the first of two.
struct HeadProblem {
  int status;
  std::string text;
  bool noStore = true;  // the answer carries "Cache-Control: no-store"
};
std::optional<HeadProblem> headProblem(std::string_view head, const HttpLimits& limits);

// About the request served on the calling thread (each connection has its
// own): the moment by which its head and body must have arrived (far ahead
// on any other thread), whether its body missed it, and telling the
// connection that the body is left unread: the answer then closes the
// connection, after which what still comes is dropped for 2 s at most, or,
// when `patient` (a trusted request), until the request's deadline.
std::chrono::steady_clock::time_point requestDeadline();
bool bodyLate();
void leaveBodyUnread(bool patient);

// An HTTP server that serves every connection as described above.
std::unique_ptr<httplib::Server> makeHttpServer(const HttpLimits& limits);
// Call once the server is bound to its port.
void afterBind(httplib::Server& server);

}  // namespace aquor
