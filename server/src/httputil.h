// Path and HTTP helpers shared by the endpoints: cleaning and escaping paths,
// content types, the guards' tests on a request, the request body read up to
// a limit, and the shapes of every answer.
#pragma once

#include <httplib.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace aquor {

using Json = nlohmann::json;

// ---- paths

// The path without "." and ".." segments and repeated slashes; a final slash
// is kept.
std::string cleanPath(std::string_view path);
// Percent-encodes a path for a Location header; "/" and the usual path
// characters stay as they are.
std::string escapePath(std::string_view path);
// The content type of a static file, from its extension.
const char* contentType(std::string_view path);
// HTML text escape of &, <, >, " and '.
std::string htmlEscape(std::string_view s);
// Writes "<", ">" and "&" as \u003c, \u003e and \u0026. In compact JSON these
// characters can only occur inside strings, so applying this to the whole text
// of a compact JSON value is exact.
std::string htmlSafe(std::string_view compactJson);

// ---- guards

// True for a Host header that is exactly the loopback address or "localhost",
// with or without a decimal port after a colon; nothing else, not even a
// blank.
bool localHost(std::string_view host);
// True for a request that may change files or start programs.
bool trusted(const httplib::Request& req);

// ---- requests

// What the bodies of all requests may hold in memory at once. A body takes
// its share before it is read (its announced length, or the endpoint's limit
// when the length is not announced) and gives it back when its request is
// done; bodies that do not fit wait their turn, in the order they came.
class BodyMemory {
 public:
  explicit BodyMemory(std::size_t total) : total_(total), free_(total) {}
  // False when `deadline` passes first. A share larger than the whole
  // budget is taken as the whole budget.
  bool take(std::size_t bytes, std::chrono::steady_clock::time_point deadline);
  std::size_t total() const { return total_; }
  void give(std::size_t bytes);

 private:
  std::mutex mu_;
  std::condition_variable changed_;
  const std::size_t total_;
  std::size_t free_;
  std::uint64_t next_ = 0, serving_ = 0;  // tickets: the turn of each waiting body
  std::vector<std::uint64_t> abandoned_;  // turns of bodies that stopped waiting
};

// One request as the handlers see it, with a body read on demand up to a limit.
class Req {
 public:
  Req(const httplib::Request& r, const httplib::ContentReader* reader, BodyMemory* memory = nullptr)
      : r_(r), reader_(reader), memory_(memory) {}
  ~Req();
  Req(const Req&) = delete;
  Req& operator=(const Req&) = delete;
  const httplib::Request& http() const { return r_; }
  const std::string& method() const { return r_.method; }
  // The first value of a query parameter; "" when missing.
  std::string param(const char* key) const;

  // The body, cut at `limit` bytes; `over` tells whether more was sent. What
  // is over the limit is not read: the connection closes after the answer.
  // An error (kind `io`) when the body could not be read, (kind `timeout`)
  // when it did not arrive in time or found no room in memory in time.
  Result<std::string> body(std::size_t limit, bool* over = nullptr);
  // A body the endpoint did not read is left unread (and the connection
  // closes after the answer): a refused request costs no more than its head.
  void leaveRest();
  // Why the body could not be had, for the answer that replaces the
  // endpoint's: 408 when it came too slowly, 503 when others held the
  // memory too long; 0 otherwise.
  int refusal() const { return refusal_; }
  // Whether some of the body stays unread.
  bool leftUnread() const { return unread_; }

  // The body's length as the head announced it; 0 when it did not.
  std::size_t announcedLength() const;
  // A POST, PUT or PATCH whose body's end is not announced: no length and not
  // sent in chunks.
  bool lengthMissing() const;

 private:
  const httplib::Request& r_;
  const httplib::ContentReader* reader_;
  BodyMemory* memory_;
  std::size_t held_ = 0;  // taken from memory_
  bool consumed_ = false;
  bool unread_ = false;
  int refusal_ = 0;
};

// The text members of a JSON object whose keys match `names` without regard
// to case; the decoding stops at the first error, keeping what was read
// before it.
struct TextMembers {
  std::vector<std::string> names;
  std::vector<std::optional<std::string>> values;  // nullopt: absent
  bool wrongType = false;                          // a wanted member was not a text
  bool ok = false;                                 // the first value decoded whole, and is an object
};
TextMembers decodeTextMembers(std::string_view body, std::vector<std::string> names);

// ---- answers

void setHeader(httplib::Response& res, const std::string& key, const std::string& value);
// Status, plain-text message and a line feed.
void errorAnswer(httplib::Response& res, int status, std::string_view message);
// Status 200 with a compact JSON text, escaped for HTML, and a line feed.
void jsonText(httplib::Response& res, std::string_view compact);
// A JSON answer from a value; map members come out in alphabetical order.
void writeJSON(httplib::Response& res, const Json& value);
// The answer whose only member is `ok` = true.
void okAnswer(httplib::Response& res);
// A redirect to `path` keeping the request's query, with a small HTML body for
// GET and HEAD.
void redirect(httplib::Response& res, const httplib::Request& req, int status, const std::string& path);

}  // namespace aquor
