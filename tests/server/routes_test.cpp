// The loopback server's answers, byte for byte: guards, global endpoints,
// static files and pages.
#include <gtest/gtest.h>

#include <regex>

#include "testutil.h"

namespace aquor::test {
namespace {

struct Answer {
  int status;
  std::string contentType;
  std::string body;
};

void expectAnswer(const httplib::Result& res, const Answer& want, const std::string& what) {
  ASSERT_TRUE(res) << what;
  EXPECT_EQ(res->status, want.status) << what;
  EXPECT_EQ(res->get_header_value("Content-Type"), want.contentType) << what;
  EXPECT_EQ(res->body, want.body) << what;
}

// The two headers every answer past the Host check carries, once each.
void expectGuardHeaders(const httplib::Result& res, const std::string& what) {
  ASSERT_TRUE(res) << what;
  // The count matters because get_header_value returns just the first match and would hide a
  // header set twice.
  EXPECT_EQ(res->get_header_value_count("Cache-Control"), 1u) << what;
  EXPECT_EQ(res->get_header_value("Cache-Control"), "no-store") << what;
  EXPECT_EQ(res->get_header_value_count("X-Content-Type-Options"), 1u) << what;
  EXPECT_EQ(res->get_header_value("X-Content-Type-Options"), "nosniff") << what;
}

const std::string kJson = "application/json; charset=utf-8";
const std::string kText = "text/plain; charset=utf-8";
const std::string kHtml = "text/html; charset=utf-8";

// Each Host is tried on an endpoint that needs no trust header, so the answer depends on the name
// alone. The port may be missing, but the case must match: localhost passes and LOCALHOST gets
// 403.
TEST(RoutesHost, OnlyLoopbackNamesPass) {
  ServerFixture f;
  auto cli = f.client();
  std::string p = std::to_string(f.port);
  struct Case {
    std::string host;
    bool allowed;
  } cases[] = {
      {"127.0.0.1:" + p, true},
      {"127.0.0.1", true},
      {"localhost", true},
      {"localhost:" + p, true},
      {"127.0.0.2:" + p, false},
      {"LOCALHOST", false},
      {"Localhost:" + p, false},
      {"[::1]:" + p, false},
      {"[::1]", false},
      {"example.com", false},
      {"localhost.example.com", false},
      {"127.0.0.1.nip.io:" + p, false},
      {"a:b:c", false},
  };
  for (const auto& c : cases) {
    auto res = cli.Get("/api/info", {{"Host", c.host}});
    ASSERT_TRUE(res) << c.host;
    if (c.allowed) {
      EXPECT_EQ(res->status, 200) << c.host;
      expectGuardHeaders(res, c.host);
    } else {
      expectAnswer(res, {403, kText, "host no permitido\n"}, c.host);
      // A refused Host gets nosniff but not no-store, so expectGuardHeaders does not fit this
      // branch.
      EXPECT_FALSE(res->has_header("Cache-Control")) << c.host;
      EXPECT_EQ(res->get_header_value("X-Content-Type-Options"), "nosniff") << c.host;
    }
  }
  // A request without any Host header is refused too.
  std::string raw = rawRequest(f.port, "GET /api/info HTTP/1.0\r\n\r\n");
  EXPECT_EQ(raw.substr(8, 5), " 403 ") << raw;
  EXPECT_NE(raw.find("\r\n\r\nhost no permitido\n"), std::string::npos) << raw;
}

// Host headers as they come on the wire: the library would trim blanks,
// decode escapes and keep the first of two, so these are judged before it.
TEST(RoutesHost, RawHostHeaders) {
  ServerFixture f;
  const std::string p = std::to_string(f.port);
  // Blanks between the colon and the value are fine, as is any case in the header's name. A blank
  // after the value or before the colon is refused, and so are two Host headers, even equal ones.
  struct Case {
    std::string headers;
    bool allowed;
  } cases[] = {
      {"Host: 127.0.0.1:" + p + "\r\n", true},
      {"host:localhost\r\n", true},
      {"HOST: \t localhost:" + p + "\r\n", true},
      {"Host: 127.0.0.1:80@evil.com\r\n", false},
      {"Host: localhost:abc\r\n", false},
      {"Host: 127.0.0.1 \r\n", false},
      {"Host: localhost:" + p + "\t\r\n", false},
      {"Host: 127.0.0.1\r\nHost: 127.0.0.1\r\n", false},
      {"Host: 127.0.0.1\r\nhost: evil.example\r\n", false},
      {"Host: evil.example\r\nHost: 127.0.0.1\r\n", false},
      {"Host: 127.0.0.1%3A" + p + "\r\n", false},
      {"Host: %6cocalhost\r\n", false},
      {"Host:\r\n", false},
      {"Host : 127.0.0.1\r\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.headers);
    // A refused request changes nothing, even when it is trusted.
    std::string answer = rawRequest(f.port, "POST /api/abrir-carpeta HTTP/1.1\r\n" + c.headers +
                                                "X-Aquor: 1\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    if (c.allowed) {
      EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << answer;
      continue;
    }
    EXPECT_EQ(answer.rfind("HTTP/1.1 403 Forbidden\r\n", 0), 0u) << answer;
    EXPECT_EQ(answer.substr(answer.find("\r\n\r\n") + 4), "host no permitido\n");
    EXPECT_EQ(answer.find("Cache-Control"), std::string::npos) << answer;
    EXPECT_NE(answer.find("X-Content-Type-Options: nosniff\r\n"), std::string::npos) << answer;
  }
  // The three allowed cases opened the folder once each. A fourth entry would mean that one of the
  // eleven refused requests still ran its action.
  EXPECT_EQ(f.openedNow().size(), 3u);
}

// An Origin with text needs http, a loopback name and a port; the loopback address without a port
// is refused. X-Aquor is compared whole, so 11 and true fail as 0 does.
TEST(RoutesTrust, OriginAndHeaderTable) {
  ServerFixture f;
  auto cli = f.client();
  struct Case {
    httplib::Headers headers;
    bool trusted;
  } cases[] = {
      {{{"X-Aquor", "1"}}, true},
      {{{"X-Aquor", "1"}, {"Origin", ""}}, true},
      {{{"X-Aquor", "1"}, {"Origin", "http://127.0.0.1:1234"}}, true},
      {{{"X-Aquor", "1"}, {"Origin", "http://localhost:80"}}, true},
      {{{"X-Aquor", "1"}, {"Origin", "null"}}, false},
      {{{"X-Aquor", "1"}, {"Origin", "https://127.0.0.1:1234"}}, false},
      {{{"X-Aquor", "1"}, {"Origin", "http://127.0.0.1"}}, false},
      {{{"X-Aquor", "1"}, {"Origin", "http://example.com"}}, false},
      {{{"X-Aquor", "1"}, {"Origin", "http://localhost.example.com:80"}}, false},
      {{}, false},
      {{{"X-Aquor", "0"}}, false},
      {{{"X-Aquor", "true"}}, false},
      {{{"X-Aquor", "11"}}, false},
  };
  for (const auto& c : cases) {
    std::string what;
    for (auto& [k, v] : c.headers) what += k + "=" + v + " ";
    // The body is valid in every case, so the trust test alone decides between 200 and 403. Unlike
    // a refused Host, an untrusted request gets both guard headers.
    auto res = cli.Put("/api/idioma", c.headers, R"({"idioma":"pt"})", "application/json");
    if (c.trusted)
      expectAnswer(res, {200, kJson, "{\"ok\":true}\n"}, what);
    else
      expectAnswer(res, {403, kText, "no permitido\n"}, what);
    expectGuardHeaders(res, what);
  }
}

TEST(RoutesGlobal, InfoPingAndRedirects) {
  ServerFixture f;
  auto cli = f.client();
  auto info = cli.Get("/api/info");
  // The body is compared whole, so the order of the keys and the closing newline count. The folder
  // goes through jsonString because a path may hold backslashes, which JSON must escape.
  expectAnswer(info,
               {200, kJson,
                "{\"app\":\"aquor-vizizozori\",\"carpeta\":" + jsonString(f.dataDir) + ",\"version\":\"" +
                    std::string(kVersion) + "\"}\n"},
               "info");
  expectGuardHeaders(info, "info");
  EXPECT_FALSE(info->has_header("Access-Control-Allow-Origin"));
  for (const char* m : {"GET", "POST", "OPTIONS"}) {
    httplib::Request req;
    req.method = m;
    req.path = "/api/ping";
    auto res = cli.send(req);
    expectAnswer(res, {200, kJson, "{\"ok\":true}\n"}, m);
  }
  // Tidying a path or adding a folder's missing slash gives 301; a group's page without its slash
  // gives 302. The query is carried over: /g/peces?tab=2 goes to /g/peces/?tab=2.
  struct Redirect {
    std::string path;
    int status;
    std::string location;
  } redirects[] = {
      {"/g", 301, "/g/"},
      {"/g?x=1", 301, "/g/?x=1"},
      {"//api/info", 301, "/api/info"},
      {"/api/./info", 301, "/api/info"},
      {"/fuentes/../api/info?a=b", 301, "/api/info?a=b"},
      {"/fuentes", 301, "/fuentes/"},
      {"/g/macro", 302, "/g/macro/"},
      {"/g/peces?tab=2", 302, "/g/peces/?tab=2"},
  };
  for (const auto& r : redirects) {
    auto res = cli.Get(r.path);
    ASSERT_TRUE(res) << r.path;
    EXPECT_EQ(res->status, r.status) << r.path;
    EXPECT_EQ(res->get_header_value("Location"), r.location) << r.path;
  }
}

TEST(RoutesGlobal, LanguageEndpoint) {
  ServerFixture f;
  auto cli = f.client();
  expectAnswer(cli.Get("/api/idioma"), {200, kJson, "{\"idioma\":\"\"}\n"}, "empty");
  // Member names match in any case but the language does not: Idioma is accepted, EN is not. An
  // idioma nested in another member does not replace the outer one. The last body is well formed
  // and names a valid language, yet its 1100 characters of padding get it refused.
  struct Case {
    std::string body;
    int status;
    std::string stored;  // idioma.txt afterwards ("" = untouched)
  } cases[] = {
      {R"({"idioma":"en"})", 200, "en\n"},
      {R"({"Idioma":"pt"})", 200, "pt\n"},
      {R"({"IDIOMA":"es","otro":[1,{"idioma":"xx"}]})", 200, "es\n"},
      {R"({"idioma":"EN"})", 400, ""},
      {R"({"idioma":"de"})", 400, ""},
      {R"({"idioma":5})", 400, ""},
      {R"({"idioma":null})", 400, ""},
      {R"(["en"])", 400, ""},
      {R"(idioma=en)", 400, ""},
      {"", 400, ""},
      {R"({"idioma":"en","x":")" + std::string(1100, 'a') + "\"}", 400, ""},
  };
  for (const auto& c : cases) {
    // Starting without the file makes the check below prove that a refused request wrote nothing;
    // a value left by the previous case would look like a write.
    std::filesystem::remove(f.dataDir + "/idioma.txt");
    auto res = cli.Post("/api/idioma", kTrusted, c.body, "application/json");
    if (c.status == 200)
      expectAnswer(res, {200, kJson, "{\"ok\":true}\n"}, c.body);
    else
      expectAnswer(res, {400, kText, "idioma no válido\n"}, c.body.substr(0, 60));
    EXPECT_EQ(fs::exists(f.dataDir + "/idioma.txt") ? slurp(f.dataDir + "/idioma.txt") : "", c.stored)
        << c.body.substr(0, 60);
  }
  spit(f.dataDir + "/idioma.txt", "pt\n  ");
  expectAnswer(cli.Get("/api/idioma"), {200, kJson, "{\"idioma\":\"pt\"}\n"}, "stored");
  // The request is trusted, so the 405 comes from the method and not from the trust test.
  auto del = cli.Delete("/api/idioma", kTrusted);
  expectAnswer(del, {405, kText, "método no permitido\n"}, "delete");
  // The group endpoint is the same endpoint.
  expectAnswer(cli.Put("/g/peces/api/idioma", kTrusted, R"({"idioma":"en"})", "application/json"),
               {200, kJson, "{\"ok\":true}\n"}, "group");
  EXPECT_EQ(slurp(f.dataDir + "/idioma.txt"), "en\n");
  expectAnswer(cli.Get("/g/peces/api/idioma"), {200, kJson, "{\"idioma\":\"en\"}\n"}, "group get");
}

// Here idioma is called directly. It trims blanks at both ends and then compares the whole rest
// with the known languages, so "en es" and PT give an empty string, just like a missing file.
TEST(RoutesGlobal, StoredLanguageFileReading) {
  ServerFixture f;
  struct Case {
    std::string content;
    std::string lang;
  } cases[] = {{"pt\n   ", "pt"}, {"  en", "en"}, {"es", "es"}, {"PT", ""}, {"fr\n", ""}, {"en es", ""}, {"", ""}};
  for (const auto& c : cases) {
    spit(f.dataDir + "/idioma.txt", c.content);
    EXPECT_EQ(idioma(f.dataDir), c.lang) << c.content;
  }
  std::filesystem::remove(f.dataDir + "/idioma.txt");
  EXPECT_EQ(idioma(f.dataDir), "");
}

// Even a trusted GET gets 403 here, where the language endpoint answers a wrong method with 405.
// The list of opened things must still be empty after both refusals, and hold exactly one entry
// after the trusted POST.
TEST(RoutesGlobal, OpenDataFolder) {
  ServerFixture f;
  auto cli = f.client();
  expectAnswer(cli.Get("/api/abrir-carpeta", kTrusted), {403, kText, "no permitido\n"}, "get");
  expectAnswer(cli.Post("/api/abrir-carpeta", "", "text/plain"), {403, kText, "no permitido\n"}, "untrusted");
  EXPECT_TRUE(f.openedNow().empty());
  expectAnswer(cli.Post("/api/abrir-carpeta", kTrusted, "", "text/plain"), {200, kJson, "{\"ok\":true}\n"}, "ok");
  EXPECT_EQ(f.openedNow(), std::vector<std::string>{"carpeta " + f.dataDir});
}

TEST(RoutesGlobal, StatusOfEveryGroup) {
  ServerFixture f;
  spit(f.groupFile("macro"), "{\"sites\":[]}");
  spit(f.groupFile("peces"), "");  // exists but empty: no data
  auto res = f.client().Get("/api/estado");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->get_header_value("Content-Type"), kJson);
  auto modified = fs::last_write_time(f.groupFile("macro"));
  // The file clock may have another epoch and tick length than the system clock, so the time is
  // converted and cast to the system clock's own duration, which to_time_t takes.
  std::time_t t = std::chrono::system_clock::to_time_t(
      std::chrono::time_point_cast<std::chrono::system_clock::duration>(std::chrono::file_clock::to_sys(modified)));
  std::tm tm{};
#ifdef _WIN32
  localtime_s(&tm, &t);
#else
  localtime_r(&t, &tm);
#endif
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &tm);
  std::string body = res->body;
  std::smatch m;
  std::regex re(R"re("macro":\{"datos":true,"modificado":"([^"]+)"\})re");
  ASSERT_TRUE(std::regex_search(body, m, re)) << body;
  std::string when = m[1];
  // The first 19 characters run from the year to the seconds; what follows must be Z or an offset
  // such as +02:00, so a fraction of a second would fail.
  EXPECT_EQ(when.substr(0, 19), stamp);
  EXPECT_TRUE(std::regex_match(when.substr(19), std::regex(R"(Z|[+-]\d\d:\d\d)"))) << when;
  // The time, checked above, is put back from the answer itself so the rest can be compared byte
  // for byte. An empty group file and a missing one read the same: datos false and no modificado.
  std::string want = "{\"carpeta\":" + jsonString(f.dataDir) +
                     ",\"grupos\":{\"fitobentos\":{\"datos\":false},"
                     "\"fitoplancton\":{\"datos\":false},\"macro\":{\"datos\":true,\"modificado\":\"" +
                     when + "\"},\"peces\":{\"datos\":false},\"zooplancton\":{\"datos\":false}},\"version\":\"" +
                     std::string(kVersion) + "\"}\n";
  EXPECT_EQ(body, want);
}

TEST(RoutesPages, LanguageInjectionAndStaticFiles) {
  ServerFixture f;
  auto cli = f.client();
  // Relies on the home page being the first entry of the default tree.
  const std::string index = ServerFixture::defaultTree()[0].second;
  // Without a stored language every page is sent byte for byte.
  expectAnswer(cli.Get("/"), {200, kHtml, index}, "/");
  expectAnswer(cli.Get("/index.html"), {200, kHtml, index}, "/index.html");
  expectAnswer(cli.Get("/g/macro/"), {200, kHtml, "<html><head><title>Macro</title></head></html>"}, "macro");

  // Written while the server is running: the next request already uses it, with no restart.
  spit(f.dataDir + "/idioma.txt", "en\n");
  // The script goes in right after the first head tag, ahead of the page's own content. The home
  // page has a second such tag in its body, and that one must stay as it is.
  const std::string script = "<head>\n<script>window.AQUOR_LANG0=\"en\";</script>";
  expectAnswer(
      cli.Get("/"),
      {200, kHtml, "<!doctype html><html>" + script + "<title>Inicio</title></head><body><head></body></html>"},
      "/ en");
  expectAnswer(cli.Get("/g/peces/"), {200, kHtml, "<html lang=\"es\">" + script + "</head></html>"}, "peces en");

  // The stored language is still en here, yet neither the files nor the folder listing get the
  // script. The listing is in byte order, so OFL.txt comes before a.woff2, and folders end in a
  // slash. A slash after a file's name gives 404.
  struct Static {
    std::string path;
    Answer want;
  } statics[] = {
      {"/fuentes/OFL.txt", {200, kText, "SIL OPEN FONT LICENSE\n"}},
      {"/fuentes/a.woff2", {200, "font/woff2", "wOF2"}},
      {"/fuentes/extra/b.ttf", {200, "font/ttf", "ttf"}},
      {"/icono.png", {200, "image/png", std::string("\x89PNG\r\n\x1a\n", 8)}},
      {"/g/macro.html", {404, kText, "404 page not found\n"}},
      {"/nada.css", {404, kText, "404 page not found\n"}},
      {"/fuentes/OFL.txt/", {404, kText, "404 page not found\n"}},
      {"/fuentes/",
       {200, kHtml,
        "<!doctype html>\n<meta name=\"viewport\" content=\"width=device-width\">\n<pre>\n"
        "<a href=\"OFL.txt\">OFL.txt</a>\n<a href=\"a.woff2\">a.woff2</a>\n<a href=\"extra/\">extra/</a>\n</pre>\n"}},
  };
  for (const auto& s : statics) {
    auto res = cli.Get(s.path);
    expectAnswer(res, s.want, s.path);
    expectGuardHeaders(res, s.path);
  }
}

// With no index.html in the tree the root answers 200 with a listing, in the same form as
// /fuentes/, instead of 404.
TEST(RoutesPages, HomePageFallsBackToListingWithoutIndex) {
  ServerFixture f(std::vector<std::pair<std::string, std::string>>{{"icono.png", "x"}});
  expectAnswer(f.client().Get("/"),
               {200, kHtml,
                "<!doctype html>\n<meta name=\"viewport\" content=\"width=device-width\">\n<pre>\n"
                "<a href=\"icono.png\">icono.png</a>\n</pre>\n"},
               "root");
}

}  // namespace
}  // namespace aquor::test

namespace aquor::test {
namespace {

TEST(RoutesPages, AnswersAreNeverCompressed) {
  // A long run of one letter shrinks well, so a compression would show in the length. No language
  // is stored, so no script adds to it.
  ServerFixture f(std::vector<std::pair<std::string, std::string>>{
      {"index.html", "<html><head></head>" + std::string(20000, 'x') + "</html>"}});
  // Raw bytes: a client library would undo a compression on its own.
  for (const char* enc : {"br", "gzip", "gzip, deflate, br, zstd"}) {
    std::string raw = rawRequest(f.port, std::string("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept-Encoding: ") + enc +
                                             "\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(raw.find("Content-Encoding"), std::string::npos) << enc;
    // The tags around the filler take 19 and 7 bytes, so the uncompressed length is 20000 + 26 =
    // 20026.
    EXPECT_NE(raw.find("Content-Length: 20026\r\n"), std::string::npos) << enc;
    EXPECT_NE(raw.find(std::string(20000, 'x')), std::string::npos) << enc;
  }
}

}  // namespace
}  // namespace aquor::test
