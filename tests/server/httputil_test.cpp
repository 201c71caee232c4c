// The path and HTTP helpers on their own: cleaning and escaping paths, content
// types, the Host and trust tests, reading text members of a JSON object,
// the memory budget of request bodies.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "httputil.h"

namespace aquor {
namespace {

// A trailing slash survives cleaning, and a path that ends in a dot segment comes out as a folder:
// /g/macro/.. becomes /g/, not /g. Going up stops at the root, so /g/../../.. gives / rather than
// an error.
TEST(Paths, Cleaning) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"", "/"},
      {"/", "/"},
      {"/g/macro/", "/g/macro/"},
      {"/g/macro", "/g/macro"},
      {"//g///macro//", "/g/macro/"},
      {"/g/./macro", "/g/macro"},
      {"/g/macro/.", "/g/macro/"},
      {"/g/macro/..", "/g/"},
      {"/g/../../..", "/"},
      {"/a/b/../c/./d", "/a/c/d"},
      {"/fuentes/..%2F", "/fuentes/..%2F"},  // percent-encoded text is not a segment
      {"/...", "/..."},
  };
  for (const auto& c : cases) EXPECT_EQ(cleanPath(c.in), c.out) << c.in;
}

// The input counts as decoded text, so a percent sign is itself escaped to %25 and escaping twice
// would change the path again. Other characters go byte by byte: ñ is two bytes in UTF-8 and
// becomes %C3%B1.
TEST(Paths, EscapingForALocation) {
  EXPECT_EQ(escapePath("/g/macro/"), "/g/macro/");
  EXPECT_EQ(escapePath("/a b/ñ"), "/a%20b/%C3%B1");
  EXPECT_EQ(escapePath("/x\"<>?#%"), "/x%22%3C%3E%3F%23%25");
  EXPECT_EQ(escapePath("/-._~!$&'()*+,;=:@"), "/-._~!$&'()*+,;=:@");
}

TEST(Paths, ContentTypesByExtension) {
  struct Case {
    const char* path;
    const char* type;
  } cases[] = {
      {"index.html", "text/html; charset=utf-8"},
      {"fuentes/OFL.txt", "text/plain; charset=utf-8"},
      {"icono.png", "image/png"},
      {"fuentes/a.woff2", "font/woff2"},
      {"fuentes/b.ttf", "font/ttf"},
      {"a.json", "application/json"},
      {"sin-extension", "application/octet-stream"},
      {"a.HTML", "application/octet-stream"},
  };
  for (const auto& c : cases) EXPECT_STREQ(contentType(c.path), c.type) << c.path;
}

TEST(Paths, TextEscapes) {
  EXPECT_EQ(htmlEscape("<a href=\"x\">'&'</a>"), "&lt;a href=&#34;x&#34;&gt;&#39;&amp;&#39;&lt;/a&gt;");
  EXPECT_EQ(htmlSafe(R"({"a":"<b>&</b>"})"), R"({"a":"\u003cb\u003e\u0026\u003c/b\u003e"})");
}

// The name must match exactly, with an optional port of digits from 0 to 65535: 65535 passes,
// 65536 does not. Nothing is trimmed or decoded first, so a blank at either end or a %3A is
// refused.
TEST(Guards, LoopbackHosts) {
  struct Case {
    const char* host;
    bool ok;
  } cases[] = {
      {"127.0.0.1", true},
      {"127.0.0.1:47860", true},
      {"localhost", true},
      {"localhost:1", true},
      {"LOCALHOST", false},
      {"127.0.0.2", false},
      {"[::1]:47860", false},
      {"[::1]", false},
      {"evil.example", false},
      {"127.0.0.1:1:2", false},
      {"", false},
      {"127.0.0.1.evil.example", false},
      {"localhost:65535", true},
      {"localhost:0", true},
      {"127.0.0.1:80@evil.com", false},
      {"localhost@evil.com", false},
      {"localhost:abc", false},
      {"localhost:", false},
      {"localhost:+80", false},
      {"localhost:65536", false},
      {"localhost:123456", false},
      {"127.0.0.1 ", false},
      {"127.0.0.1:80 ", false},
      {" localhost", false},
      {"localhost\t", false},
      {"127.0.0.1%3A80", false},
  };
  for (const auto& c : cases) EXPECT_EQ(localHost(c.host), c.ok) << "[" << c.host << "]";
}

// The X-Aquor value must be exactly 1. An Origin may be missing or empty, but if it has text it
// must be plain http on a loopback host; the text null is refused like a foreign origin.
TEST(Guards, TrustedRequests) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> headers;
    bool ok;
  } cases[] = {
      {{{"X-Aquor", "1"}}, true},
      {{{"X-Aquor", "1"}, {"Origin", ""}}, true},
      {{{"X-Aquor", "1"}, {"Origin", "http://127.0.0.1:5"}}, true},
      {{{"X-Aquor", "1"}, {"Origin", "http://localhost:47860"}}, true},
      {{{"X-Aquor", "1"}, {"Origin", "null"}}, false},
      {{{"X-Aquor", "1"}, {"Origin", "https://127.0.0.1:5"}}, false},
      {{{"X-Aquor", "1"}, {"Origin", "http://127.0.0.1.evil.example"}}, false},
      {{{"X-Aquor", "2"}}, false},
      {{}, false},
  };
  for (const auto& c : cases) {
    httplib::Request r;
    std::string what;
    for (const auto& [k, v] : c.headers) {
      r.headers.emplace(k, v);
      what += k + "=" + v + " ";
    }
    EXPECT_EQ(trusted(r), c.ok) << what;
  }
}

TEST(Requests, TextMembersOfAnObject) {
  struct Case {
    std::string body;
    // ok says whether the body was read as a whole object, wrongType whether a wanted member held
    // something other than text. They are independent: a number gives ok with wrongType, while
    // null just leaves the value empty.
    bool ok, wrongType;
    std::optional<std::string> nombre, modo;
  } cases[] = {
      {R"({"nombre":"a.xlsx","modo":"abrir"})", true, false, "a.xlsx", "abrir"},
      {R"({"NOMBRE":"a","Modo":"b","otro":[1,{"nombre":"no"}]})", true, false, "a", "b"},
      {R"({"nombre":1,"modo":"x"})", true, true, std::nullopt, "x"},
      {R"({"nombre":null})", true, false, std::nullopt, std::nullopt},
      {R"(["nombre","a"])", false, false, std::nullopt, std::nullopt},
      {R"({"nombre":"a","modo":)", false, false, "a", std::nullopt},  // what came before the error stays
      {"", false, false, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    auto m = decodeTextMembers(c.body, {"nombre", "modo"});
    EXPECT_EQ(m.ok, c.ok) << c.body;
    EXPECT_EQ(m.wrongType, c.wrongType) << c.body;
    // values follows the order of the names passed in, so index 0 is nombre. Names match in any
    // case, and the nombre nested inside otro is not picked up.
    EXPECT_EQ(m.values[0], c.nombre) << c.body;
    EXPECT_EQ(m.values[1], c.modo) << c.body;
  }
}

}  // namespace
}  // namespace aquor

namespace aquor {
namespace {

TEST(BodyMemoryBudget, SharesWaitTheirTurnAndGiveUpAtTheirDeadline) {
  using namespace std::chrono_literals;
  const auto soon = [] { return std::chrono::steady_clock::now() + 50ms; };
  BodyMemory m(100);
  EXPECT_TRUE(m.take(60, soon()));
  // No room: waits until its deadline, then its turn passes on.
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(m.take(60, soon()));
  EXPECT_GE(std::chrono::steady_clock::now() - t0, 45ms);
  // 60 are still out, so this fits exactly only if the share that timed out left neither a
  // reservation nor a place in the queue.
  EXPECT_TRUE(m.take(40, soon()));
  // A share larger than all is taken once everything is free again.
  std::thread later([&] {
    std::this_thread::sleep_for(20ms);
    m.give(60);
    m.give(40);
  });
  EXPECT_TRUE(m.take(m.total(), std::chrono::steady_clock::now() + 2s));
  later.join();
  // One waiting first for a large share keeps a later small one behind it.
  m.give(50);
  std::atomic<int> order{0};
  int bigAt = 0, smallAt = 0;
  std::thread big([&] {
    EXPECT_TRUE(m.take(100, std::chrono::steady_clock::now() + 2s));
    bigAt = ++order;
  });
  // Gives big time to queue first. 50 are free, so a small that came earlier would take its 10 at
  // once and the order would flip.
  std::this_thread::sleep_for(30ms);
  std::thread small([&] {
    EXPECT_TRUE(m.take(10, std::chrono::steady_clock::now() + 2s));
    smallAt = ++order;
  });
  std::this_thread::sleep_for(30ms);
  // Now 100 are free and big takes them all. Had small slipped in with 10, only 90 would be left
  // and big would run into its deadline.
  m.give(50);
  big.join();
  m.give(100);
  small.join();
  EXPECT_EQ(bigAt, 1);
  EXPECT_EQ(smallAt, 2);
}

}  // namespace
}  // namespace aquor
