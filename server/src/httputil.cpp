/*
 * Cleans and escapes paths, tests request headers, reads bodies within a size and memory limit,
 * picks text members out of JSON, and fills in answers. A body's path runs through Req::body: it
 * works out a share, waits for it in BodyMemory, pulls the bytes through the library's reader, and
 * the Req destructor hands the share back. BodyMemory is the state that requests on different
 * threads share, under its own mutex. The deadline, lateness and unread-body calls concern the
 * calling thread's request, so a Req has to be used on the thread that serves it.
 */
#include "httputil.h"

#include "http.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace aquor {

// ---- paths

std::string cleanPath(std::string_view p) {
  if (p.empty()) return "/";
  std::vector<std::string_view> parts;
  std::size_t i = 0;
  while (i <= p.size()) {
    std::size_t j = p.find('/', i);
    if (j == std::string_view::npos) j = p.size();
    std::string_view seg = p.substr(i, j - i);
    // A ".." at the root has nothing to remove and is dropped, so "/../x" gives "/x" and the
    // result cannot climb above "/".
    if (seg == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!seg.empty() && seg != ".") {
      parts.push_back(seg);
    }
    i = j + 1;
  }
  std::string out;
  for (auto s : parts) {
    out += '/';
    out += s;
  }
  if (out.empty()) return "/";
  // With no slash in the path, rfind gives npos and adding 1 wraps to 0, so the whole path is the
  // last segment. A final "." or ".." names a directory and gets a slash too: "/a/b/.." becomes
  // "/a/".
  std::string_view last = p.substr(p.rfind('/') + 1);
  if (p.back() == '/' || last == "." || last == "..") out += '/';
  return out;
}

// Compares the end of the path with its case as it stands, so "x.HTML" falls through to
// application/octet-stream.
const char* contentType(std::string_view path) {
  static const std::pair<const char*, const char*> types[] = {
      {".html", "text/html; charset=utf-8"},
      {".htm", "text/html; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".json", "application/json"},
      {".txt", "text/plain; charset=utf-8"},
      {".png", "image/png"},
      {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".ttf", "font/ttf"},
      {".otf", "font/otf"},
      {".xml", "text/xml; charset=utf-8"},
  };
  for (auto [ext, type] : types) {
    std::string_view e(ext);
    if (path.size() >= e.size() && path.substr(path.size() - e.size()) == e) return type;
  }
  return "application/octet-stream";
}

// Expects a path that is not yet encoded: "%" is escaped too, so "%20" would come out as "%2520".
// It works byte by byte, which turns "é" in UTF-8 into "%C3%A9". "?" is escaped as well, so a path
// cannot start a query.
std::string escapePath(std::string_view path) {
  static const char* keep = "-._~!$&'()*+,;=:@/";
  std::string out;
  // The bytes must be unsigned: isalnum is undefined for the negative values that a signed char
  // gives above 127.
  for (unsigned char c : path) {
    if (std::isalnum(c) || std::strchr(keep, c)) {
      out += static_cast<char>(c);
    } else {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}

std::string htmlEscape(std::string_view s) {
  std::string out;
  for (char c : s) {
    // One pass over the source characters, so the ampersands written here are not escaped again.
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&#34;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string htmlSafe(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 16);
  for (char c : s) {
    switch (c) {
      case '<': out += "\\u003c"; break;
      case '>': out += "\\u003e"; break;
      case '&': out += "\\u0026"; break;
      default: out += c;
    }
  }
  return out;
}

// ---- guards

bool localHost(std::string_view host) {
  for (std::string_view name : {"127.0.0.1", "localhost"}) {
    if (host.substr(0, name.size()) != name) continue;
    std::string_view port = host.substr(name.size());
    if (port.empty()) return true;
    if (port[0] != ':') continue;
    port.remove_prefix(1);
    // At most five digits keeps stoul within range and leaves the bound below to decide: ":8080"
    // passes, ":99999" does not, and a bare ":" is refused here.
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string_view::npos) continue;
    return std::stoul(std::string(port)) <= 65535;
  }
  return false;
}

bool trusted(const httplib::Request& req) {
  if (req.get_header_value("X-Aquor") != "1") return false;
  std::string origin = req.get_header_value("Origin");
  return origin.empty() || origin.rfind("http://127.0.0.1:", 0) == 0 || origin.rfind("http://localhost:", 0) == 0;
}

// ---- requests

std::string Req::param(const char* key) const { return r_.has_param(key) ? r_.get_param_value(key) : std::string(); }

bool BodyMemory::take(std::size_t bytes, std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mu_);
  const std::uint64_t ticket = next_++;
  // Both conditions must hold, so a small body waits behind a large one even if it would fit: with
  // 50 free, a first body wanting 80 also holds back a second wanting 10. This keeps large bodies
  // from being overtaken forever.
  bool got = changed_.wait_until(lock, deadline, [&] { return serving_ == ticket && free_ >= bytes; });
  if (got) free_ -= bytes;
  // The turn passes on either way; a body that gave up leaves its turn to
  // the next, once every earlier one has had its own.
  if (got || serving_ == ticket) {
    ++serving_;
  } else {
    abandoned_.push_back(ticket);
  }
  // Skips turns whose owners have left. If ticket 1 gives up while 0 still waits, 1 is noted; once
  // 0 is done, serving_ goes to 1, finds it here and moves on to 2. Without this, the queue would
  // stop at a ticket nobody holds.
  while (std::find(abandoned_.begin(), abandoned_.end(), serving_) != abandoned_.end()) {
    abandoned_.erase(std::find(abandoned_.begin(), abandoned_.end(), serving_));
    ++serving_;
  }
  // Wakes all waiters because each tests for its own ticket; waking just one could pick a thread
  // whose turn it is not.
  changed_.notify_all();
  return got;
}

void BodyMemory::give(std::size_t bytes) {
  std::lock_guard lock(mu_);
  free_ += bytes;
  changed_.notify_all();
}

// The share stays taken for the life of the Req, not just during the read. held_ is set only after
// a successful take, so a refused body gives nothing back.
Req::~Req() {
  if (held_ && memory_) memory_->give(held_);
}

// Call it once per Req: the reader's data is used up and held_ remembers a single share. `over` is
// not written when no memory was found.
Result<std::string> Req::body(std::size_t limit, bool* over) {
  std::string out;
  bool overflow = false;
  bool ok = true;
  if (reader_) {
    consumed_ = true;
    const bool chunked = !r_.get_header_value("Transfer-Encoding").empty();
    // With a limit of 1000, an announced length of 300 takes 300, while a chunked body takes the
    // full 1000 because its size is unknown. The cap below matters because take() waits for that
    // many free bytes, and more than the total can never be free.
    std::size_t share = chunked ? limit : std::min(limit, announcedLength());
    if (memory_) share = std::min(share, memory_->total());
    if (memory_ && share > 0) {
      if (!memory_->take(share, requestDeadline())) {
        refusal_ = 503;
        unread_ = true;
        leaveBodyUnread(trusted(r_));
        return fail(ErrorKind::timeout, "no hubo lugar en memoria para el cuerpo de la solicitud");
      }
      held_ = share;
    }
    // Room for the whole body at once when its length is announced.
    out.reserve(share);
    ok = (*reader_)([&](const char* data, std::size_t len) {
      // Cannot underflow, since no more than `room` is ever appended. With a limit of 10 and 8
      // bytes held, a piece of 5 adds 2, sets overflow and stops the reader; a body of exactly 10
      // is not over.
      std::size_t room = limit - out.size();
      if (len > room) overflow = true;
      out.append(data, std::min(len, room));
      return !overflow;
    });
    // What is over the limit stays unread.
    if (overflow) {
      unread_ = true;
      leaveBodyUnread(trusted(r_));
      // The reader reports failure when the callback stops it, but a cut body is a result, not an
      // error.
      ok = true;
    }
  } else {
    // Without a reader, the library has already read the body into the request, so nothing is left
    // on the connection and no share is taken.
    overflow = r_.body.size() > limit;
    out.assign(r_.body, 0, std::min(limit, r_.body.size()));
  }
  if (over) *over = overflow;
  // Only a late body gets a status of its own; other read failures leave refusal_ at 0.
  if (!ok && bodyLate()) {
    refusal_ = 408;
    return fail(ErrorKind::timeout, "la solicitud tardó demasiado en llegar");
  }
  if (!ok) return fail(ErrorKind::io, "no se pudo leer el cuerpo de la solicitud");
  return out;
}

// Does nothing once body() has been called, since that settles the unread part itself, or when the
// head announces no body.
void Req::leaveRest() {
  if (!reader_ || consumed_) return;
  if (announcedLength() > 0 || !r_.get_header_value("Transfer-Encoding").empty()) {
    unread_ = true;
    leaveBodyUnread(trusted(r_));
  }
}

std::size_t Req::announcedLength() const {
  std::string length = r_.get_header_value("Content-Length");
  // Eighteen digits stay below 10^18, so stoull cannot overflow. A malformed value gives 0, the
  // same as a missing one.
  if (length.empty() || length.size() > 18 || length.find_first_not_of("0123456789") != std::string::npos) return 0;
  return static_cast<std::size_t>(std::stoull(length));
}

bool Req::lengthMissing() const {
  const std::string& m = r_.method;
  return (m == "POST" || m == "PUT" || m == "PATCH") && !r_.has_header("Content-Length") &&
         r_.get_header_value("Transfer-Encoding").empty();
}

TextMembers decodeTextMembers(std::string_view body, std::vector<std::string> names) {
  // Follows the parser's events without building a tree. Members count only at depth 1: for the
  // name "b", {"a":{"b":"x"},"B":"y"} ignores "x" at depth 2 and stores "y". In a top-level array
  // `wanted` is never set, because keys inside it are at depth 2 or more.
  struct Sax : Json::json_sax_t {
    TextMembers& out;
    int depth = 0;
    int wanted = -1;  // index of the member whose value comes next
    bool isObject = false;
    explicit Sax(TextMembers& o) : out(o) {}
    void scalar(std::optional<std::string> text) {
      if (depth == 1 && wanted >= 0) {
        if (text)
          out.values[wanted] = std::move(text);
        else
          out.wrongType = true;
      }
      wanted = -1;
    }
    // A null is neither stored nor a wrong type: an absent member stays absent, and an earlier
    // text under the same key is kept. A repeated text, by contrast, replaces the earlier one.
    bool null() override {
      if (depth == 1) wanted = -1;
      return true;
    }
    bool boolean(bool) override {
      scalar(std::nullopt);
      return true;
    }
    bool number_integer(number_integer_t) override {
      scalar(std::nullopt);
      return true;
    }
    bool number_unsigned(number_unsigned_t) override {
      scalar(std::nullopt);
      return true;
    }
    bool number_float(number_float_t, const string_t&) override {
      scalar(std::nullopt);
      return true;
    }
    bool string(string_t& s) override {
      scalar(s);
      return true;
    }
    bool binary(binary_t&) override {
      scalar(std::nullopt);
      return true;
    }
    bool start_object(std::size_t) override {
      if (depth == 0) isObject = true;
      if (depth == 1 && wanted >= 0) out.wrongType = true;
      wanted = -1;
      ++depth;
      return true;
    }
    bool end_object() override {
      --depth;
      return true;
    }
    bool start_array(std::size_t) override {
      if (depth == 1 && wanted >= 0) out.wrongType = true;
      wanted = -1;
      ++depth;
      return true;
    }
    bool end_array() override {
      --depth;
      return true;
    }
    bool key(string_t& k) override {
      wanted = -1;
      if (depth != 1) return true;
      // Runs through all names without stopping, so if two of them match the key, the later one
      // gets the value.
      for (std::size_t i = 0; i < out.names.size(); ++i) {
        const std::string& n = out.names[i];
        if (n.size() == k.size() && std::equal(n.begin(), n.end(), k.begin(), [](char a, char b) {
              return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            }))
          wanted = static_cast<int>(i);
      }
      return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }
  };
  TextMembers out;
  out.names = std::move(names);
  // `wanted` indexes both lists, so values needs its full size before parsing starts.
  out.values.resize(out.names.size());
  Sax sax(out);
  // The final false turns off the check for the end of input, so text after the first value is
  // ignored.
  bool parsed = Json::sax_parse(body.begin(), body.end(), &sax, Json::input_format_t::json, false);
  out.ok = parsed && sax.isObject;
  return out;
}

// ---- answers

void setHeader(httplib::Response& res, const std::string& key, const std::string& value) {
  // The library's headers are a multimap, so emplace alone would add a second line under the same
  // name.
  res.headers.erase(key);
  res.headers.emplace(key, value);
}

void errorAnswer(httplib::Response& res, int status, std::string_view msg) {
  res.status = status;
  setHeader(res, "X-Content-Type-Options", "nosniff");
  res.set_content(std::string(msg) + "\n", "text/plain; charset=utf-8");
}

void jsonText(httplib::Response& res, std::string_view compact) {
  res.status = 200;
  res.set_content(htmlSafe(compact) + "\n", "application/json; charset=utf-8");
}

// A JSON answer from a map: nlohmann's object keeps its keys sorted.
void writeJSON(httplib::Response& res, const Json& value) {
  // Invalid UTF-8 in a string becomes the replacement character; the default handler would throw
  // instead.
  jsonText(res, value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

void okAnswer(httplib::Response& res) { writeJSON(res, Json{{"ok", true}}); }

void redirect(httplib::Response& res, const httplib::Request& req, int status, const std::string& path) {
  std::string location = escapePath(path);
  auto q = req.target.find('?');
  // The query is appended as the client sent it, already encoded: path "/a b/" with target
  // "/a%20b?x=1" gives "/a%20b/?x=1".
  if (q != std::string::npos) location += req.target.substr(q);
  res.status = status;
  setHeader(res, "Location", location);
  if (req.method == "GET" || req.method == "HEAD") {
    std::string text = status == 301 ? "Moved Permanently" : "Found";
    std::string href = location;
    std::string escaped;
    // The query is raw, so a quote in it would end the href attribute early.
    for (char c : href) {
      if (c == '"')
        escaped += "&#34;";
      else if (c == '&')
        escaped += "&amp;";
      else
        escaped += c;
    }
    res.set_content("<a href=\"" + escaped + "\">" + text + "</a>.\n\n", "text/html; charset=utf-8");
  }
}

}  // namespace aquor
