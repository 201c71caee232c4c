// Connections: slow and oversized request heads, ambiguous or missing body
// lengths, multipart bodies, and the headers that keep pages out of frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "http.h"
#include "testutil.h"

namespace aquor::test {
namespace {

using namespace std::chrono_literals;
using Ms = std::chrono::milliseconds;

Ms since(Clock::time_point t) { return std::chrono::duration_cast<Ms>(Clock::now() - t); }

TEST(ConnectionHead, ProblemsFoundBeforeTheBody) {
  const HttpLimits limits;
  const std::string start = "PUT /g/macro/api/datos HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  struct Case {
    std::string headers;
    int status;  // 0: handed on
    std::string text;
  } cases[] = {
      {"", 0, ""},
      {"Content-Length: 12\r\n", 0, ""},
      {"Content-Length: 12\r\nContent-Length:12 \r\n", 0, ""},
      {"Content-Length: 12\r\ncontent-length: 13\r\n", 400, "Content-Length repetido con valores distintos"},
      {"Content-Length: 12\r\nX-A: 1\r\nCONTENT-LENGTH: 120\r\n", 400, "Content-Length repetido con valores distintos"},
      {"Content-Length: -1\r\n", 400, "Content-Length no válido"},
      {"Content-Length: 1,1\r\n", 400, "Content-Length no válido"},
      {"Content-Length:\r\n", 400, "Content-Length no válido"},
      {"Content-Length: 99999999999999999999\r\n", 400, "Content-Length no válido"},
      {"Transfer-Encoding: chunked\r\n", 0, ""},
      {"Transfer-Encoding: chunked\r\nContent-Length: 5\r\n", 400, "Transfer-Encoding y Content-Length a la vez"},
      {"Transfer-Encoding: gzip\r\n", 400, "Transfer-Encoding no admitido"},
      {"Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n", 400, "Transfer-Encoding no admitido"},
      {"X-Big: " + std::string(8200, 'a') + "\r\n", 431, "una línea del encabezado es demasiado larga"},
      {"X-Big: " + std::string(8000, 'a') + "\r\n", 0, ""},
  };
  for (const auto& c : cases) {
    auto p = headProblem(start + c.headers + "\r\n", limits);
    if (c.status == 0) {
      EXPECT_FALSE(p) << c.headers.substr(0, 80) << " -> " << (p ? p->text : "");
      continue;
    }
    ASSERT_TRUE(p) << c.headers.substr(0, 80);
    EXPECT_EQ(p->status, c.status) << c.headers.substr(0, 80);
    EXPECT_EQ(p->text, c.text) << c.headers.substr(0, 80);
  }
  auto longTarget = headProblem("GET /" + std::string(9000, 'a') + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", limits);
  ASSERT_TRUE(longTarget);
  EXPECT_EQ(longTarget->status, 414);
}

// Slow heads hold a connection each, never the others: many of them at once
// are cut at the head's time limit while normal requests answer at once.
TEST(ConnectionHead, SlowHeadsAreCutAndNeverBlockOthers) {
  HttpLimits limits;
  limits.headTime = 1500ms;
  ServerFixture f(ServerFixture::defaultTree(), {"http://127.0.0.1:9", 500ms}, limits);
  constexpr int kSlow = 100;  // more than any fixed pool would hold
  std::vector<std::unique_ptr<RawConnection>> slow;
  Clock::time_point t0;  // when the last one began its head
  for (int i = 0; i < kSlow; ++i) {
    slow.push_back(std::make_unique<RawConnection>(f.port));
    ASSERT_TRUE(slow.back()->connected());
    t0 = Clock::now();
    ASSERT_TRUE(slow.back()->send("GET /api/info HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
  }
  std::atomic<bool> stop{false};
  std::thread trickle([&] {
    // One byte of a header line on each slow connection every 200 ms: no
    // single read ever waits long.
    while (!stop) {
      for (auto& c : slow) c->send("x");
      std::this_thread::sleep_for(200ms);
    }
  });
  Clock::time_point cutAt;
  std::string cutAnswer;
  std::thread reader([&] {
    cutAnswer = slow.back()->readAll();
    cutAt = Clock::now();
  });

  auto cli = f.client();
  // A first request, not timed, lets the server take in every slow
  // connection (a thread each, which takes a while under Wine): connections
  // are taken in the order they came, so each slow head is being read when it
  // is answered.
  ASSERT_TRUE(cli.Get("/api/info"));
  const auto allTaken = Clock::now();
  for (int i = 0; i < 10; ++i) {
    auto t = Clock::now();
    auto res = cli.Get("/api/info");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_LT(since(t), 500ms) << "request " << i;
  }
  reader.join();
  stop = true;
  trickle.join();
  EXPECT_EQ(cutAnswer.rfind("HTTP/1.1 408 Request Timeout\r\n", 0), 0u) << cutAnswer;
  EXPECT_NE(cutAnswer.find("la solicitud tardó demasiado en llegar\n"), std::string::npos) << cutAnswer;
  EXPECT_GE(cutAt - t0, 1400ms);
  EXPECT_LT(cutAt - allTaken, 3000ms);
  for (int i = 0; i + 1 < kSlow; ++i) EXPECT_EQ(slow[i]->readAll().rfind("HTTP/1.1 408 ", 0), 0u) << i;
}

TEST(ConnectionHead, TenSecondsBoundTheWholeHeadByDefault) {
  ServerFixture f;
  RawConnection slow(f.port);
  ASSERT_TRUE(slow.send("GET /api/info HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
  const auto t0 = Clock::now();
  std::atomic<bool> stop{false};
  std::thread trickle([&] {
    while (!stop && slow.send("y")) std::this_thread::sleep_for(2s);
  });
  std::string answer = slow.readAll();
  Ms after = since(t0);
  stop = true;
  trickle.join();
  EXPECT_EQ(answer.rfind("HTTP/1.1 408 ", 0), 0u) << answer;
  EXPECT_GE(after, 9500ms);
  EXPECT_LT(after, 12000ms);
}

TEST(ConnectionHead, OversizedHeadGets431AndMemoryIsNotKept) {
  ServerFixture f;
  RawConnection c(f.port);
  std::string head = "GET /api/info HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  while (head.size() < 70 * 1024) head += "X-Relleno: " + std::string(90, 'r') + "\r\n";
  ASSERT_TRUE(c.send(head));
  std::string answer = c.readAll();
  EXPECT_EQ(answer.rfind("HTTP/1.1 431 Request Header Fields Too Large\r\n", 0), 0u) << answer;
  EXPECT_NE(answer.find("\r\n\r\nel encabezado de la solicitud es demasiado grande\n"), std::string::npos) << answer;
  // Just under the limit is served.
  std::string fits = "GET /api/info HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
  while (fits.size() < 60 * 1024) fits += "X-Relleno: " + std::string(90, 'r') + "\r\n";
  EXPECT_EQ(rawRequest(f.port, fits + "\r\n").rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
}

// A body whose end is not announced: nothing runs; without trust the answer
// is the 403 any untrusted change gets.
TEST(ConnectionBody, MissingLengthRunsNothing) {
  ServerFixture f;
  const std::string host = "Host: 127.0.0.1\r\nConnection: close\r\n";
  struct Case {
    std::string request;
    std::string status;
    std::string text;
  } cases[] = {
      {"POST /api/abrir-carpeta HTTP/1.1\r\n" + host + "X-Aquor: 1\r\n\r\n", "411",
       "falta la longitud del contenido (Content-Length)"},
      {"POST /api/abrir-carpeta HTTP/1.1\r\n" + host + "\r\n", "403", "no permitido"},
      {"POST /g/macro/api/abrir-carpeta HTTP/1.1\r\n" + host + "X-Aquor: 1\r\n\r\n", "411",
       "falta la longitud del contenido (Content-Length)"},
      {"PUT /g/macro/api/datos HTTP/1.1\r\n" + host + "X-Aquor: 1\r\n\r\n{\"a\":1}", "411",
       "falta la longitud del contenido (Content-Length)"},
      {"PUT /g/macro/api/datos HTTP/1.1\r\n" + host + "Origin: https://otro.example\r\nX-Aquor: 1\r\n\r\n", "403",
       "no permitido"},
      {"PUT /api/idioma HTTP/1.1\r\n" + host + "X-Aquor: 1\r\n\r\n{\"idioma\":\"pt\"}", "411",
       "falta la longitud del contenido (Content-Length)"},
      {"POST /api/abrir-carpeta HTTP/1.1\r\nHost: otro.example\r\nConnection: close\r\nX-Aquor: 1\r\n\r\n", "403",
       "host no permitido"},
  };
  for (const auto& c : cases) {
    std::string answer = rawRequest(f.port, c.request);
    EXPECT_EQ(answer.rfind("HTTP/1.1 " + c.status + " ", 0), 0u) << c.request << "\n" << answer;
    EXPECT_EQ(answer.substr(answer.find("\r\n\r\n") + 4), c.text + "\n") << c.request;
  }
  EXPECT_TRUE(f.openedNow().empty());
  EXPECT_FALSE(fs::exists(f.groupFile("macro")));
  EXPECT_FALSE(fs::exists(f.dataDir + "/idioma.txt"));
  // An announced empty body is a body like any other.
  std::string ok =
      rawRequest(f.port, "POST /api/abrir-carpeta HTTP/1.1\r\n" + host + "X-Aquor: 1\r\nContent-Length: 0\r\n\r\n");
  EXPECT_EQ(ok.rfind("HTTP/1.1 200 ", 0), 0u) << ok;
  EXPECT_EQ(f.openedNow(), std::vector<std::string>{"carpeta " + f.dataDir});
}

TEST(ConnectionBody, LengthsThatDisagreeAreRefused) {
  ServerFixture f;
  const std::string start = "PUT /g/macro/api/datos HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nX-Aquor: 1\r\n";
  std::string twoLengths = rawRequest(f.port, start + "Content-Length: 7\r\nContent-Length: 9\r\n\r\n{\"a\":1}{}");
  EXPECT_EQ(twoLengths.rfind("HTTP/1.1 400 Bad Request\r\n", 0), 0u) << twoLengths;
  EXPECT_NE(twoLengths.find("\r\n\r\nContent-Length repetido con valores distintos\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(f.groupFile("macro")));
  std::string same = rawRequest(f.port, start + "Content-Length: 7\r\nContent-Length: 7\r\n\r\n{\"a\":1}");
  EXPECT_EQ(same.rfind("HTTP/1.1 200 ", 0), 0u) << same;
  EXPECT_EQ(slurp(f.groupFile("macro")), "{\n  \"a\": 1\n}");
}

// Every endpoint that reads a body answers a multipart one as it answers any
// other body it cannot use, or stores it as it came when any content serves.
TEST(ConnectionBody, MultipartBodiesGetTheNormalAnswer) {
  ServerFixture f;
  auto cli = f.client();
  const httplib::MultipartFormDataItems items{{"archivo", "{\"a\":1}", "datos.json", "application/json"}};
  struct Case {
    std::string path;
    bool trusted;
    int status;
    std::string body;
  } cases[] = {
      {"/g/macro/api/datos", true, 400, "datos inválidos\n"},
      {"/g/macro/api/datos", false, 403, "origen no permitido\n"},
      {"/api/idioma", true, 400, "idioma no válido\n"},
      {"/g/macro/api/referencia?tipo=dic", true, 400, "referencia inválida\n"},
      {"/g/macro/api/abrir-exportacion", true, 400, "nombre inválido\n"},
      {"/g/macro/api/exportar?nombre=libro", false, 403, "no permitido\n"},
      {"/g/macro/api/ping", false, 200, "{\"ok\":true}\n"},
  };
  for (const auto& c : cases) {
    auto res = c.trusted ? cli.Post(c.path, kTrusted, items) : cli.Post(c.path, items);
    ASSERT_TRUE(res) << c.path;
    EXPECT_EQ(res->status, c.status) << c.path;
    EXPECT_EQ(res->body, c.body) << c.path;
  }
  // A workbook may come with any content type: stored byte for byte.
  auto res = cli.Post("/g/macro/api/exportar?nombre=libro", kTrusted, items);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200) << res->body;
  std::string stored = slurp(f.groupDir("macro") + "/libro.xlsx");
  EXPECT_NE(stored.find("Content-Disposition: form-data; name=\"archivo\"; filename=\"datos.json\""), std::string::npos)
      << stored;
  EXPECT_NE(stored.find("{\"a\":1}"), std::string::npos);
}

// A refused request is answered at once and its body is never waited for.
TEST(ConnectionBody, RefusedBodyIsNotReadOut) {
  ServerFixture f;
  for (const std::string path : {"/g/macro/api/datos", "/api/ping", "/g/macro/api/nada"}) {
    SCOPED_TRACE(path);
    RawConnection c(f.port);
    ASSERT_TRUE(c.send("PUT " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100000000\r\n\r\n{"));
    const auto t0 = Clock::now();
    // Nothing more is sent: the answer comes, and the connection ends, without it.
    std::string answer = c.readAll();
    EXPECT_LT(since(t0), 3000ms);
    EXPECT_NE(answer.find("\r\nConnection: close\r\n"), std::string::npos) << answer;
    EXPECT_EQ(answer.find("HTTP/1.1 ", 1), std::string::npos) << "one answer only: " << answer;
  }
  EXPECT_FALSE(fs::exists(f.groupFile("macro")));
}

// Head and body share one time limit, however steadily the bytes trickle.
TEST(ConnectionBody, OneDeadlineForHeadAndBody) {
  HttpLimits limits;
  limits.headTime = 1000ms;
  limits.requestTime = 1500ms;
  ServerFixture f(ServerFixture::defaultTree(), {"http://127.0.0.1:9", 500ms}, limits);
  RawConnection c(f.port);
  const std::string head =
      "PUT /g/macro/api/datos HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Aquor: 1\r\nContent-Length: 1000\r\n\r\n";
  const auto t0 = Clock::now();
  std::atomic<bool> stop{false};
  std::thread trickle([&] {
    // The head within its own limit, then a byte of the body every 200 ms.
    for (std::size_t i = 0; i < head.size() && !stop; i += 10) {
      c.send(head.substr(i, 10));
      std::this_thread::sleep_for(50ms);
    }
    while (!stop && c.send(" ")) std::this_thread::sleep_for(200ms);
  });
  std::string answer = c.readAll();
  const Ms after = since(t0);
  stop = true;
  trickle.join();
  EXPECT_EQ(answer.rfind("HTTP/1.1 408 ", 0), 0u) << answer;
  EXPECT_NE(answer.find("\r\n\r\nla solicitud tardó demasiado en llegar\n"), std::string::npos) << answer;
  EXPECT_GE(after, 1400ms);
  EXPECT_LT(after, 4500ms);
  EXPECT_FALSE(fs::exists(f.groupFile("macro")));
}

// Answers a trusted /api/info on a connection of its own; the time it took.
Ms timedInfo(int port, std::string* answer = nullptr) {
  const auto t = Clock::now();
  std::string got =
      rawRequest(port, "GET /api/info HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Aquor: 1\r\nConnection: close\r\n\r\n");
  if (answer) *answer = got;
  return since(t);
}

// 1024 connections each sending a body a byte at a time: with or without
// trust, the page's requests are still answered at once, on new connections.
TEST(ConnectionBody, TricklingBodiesNeverStopTheServer) {
  for (bool trusted : {false, true}) {
    SCOPED_TRACE(trusted ? "trusted" : "untrusted");
    ServerFixture f;
    constexpr int kSlow = 1024;
    const std::string head = std::string("PUT /g/macro/api/datos HTTP/1.1\r\nHost: 127.0.0.1\r\n") +
                             (trusted ? "X-Aquor: 1\r\n" : "") + "Content-Length: 1000000\r\n\r\n{";
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < kSlow; ++i) {
      slow.push_back(std::make_unique<RawConnection>(f.port));
      ASSERT_TRUE(slow.back()->connected()) << i;
      slow.back()->send(head);
    }
    std::atomic<bool> stop{false};
    std::thread trickle([&] {
      // A byte on each about every second, spread evenly over the second.
      while (!stop)
        for (std::size_t i = 0; i < slow.size() && !stop; ++i) {
          slow[i]->send(" ");
          std::this_thread::sleep_for(1ms);
        }
    });
    // Let the server take them all in first.
    std::string first;
    timedInfo(f.port, &first);
    EXPECT_EQ(first.rfind("HTTP/1.1 200 ", 0), 0u) << first;
    std::vector<Ms> times;
    for (int i = 0; i < 20; ++i) {
      std::string answer;
      times.push_back(timedInfo(f.port, &answer));
      EXPECT_EQ(answer.rfind("HTTP/1.1 200 ", 0), 0u) << i << ": " << answer;
      EXPECT_NE(answer.find("\"app\":\"aquor-vizizozori\""), std::string::npos) << answer;
      std::this_thread::sleep_for(50ms);
    }
    stop = true;
    trickle.join();
    std::string all;
    for (auto t : times) all += std::to_string(t.count()) + " ";
    std::sort(times.begin(), times.end());
    EXPECT_LT(times[times.size() / 2], 50ms) << all;
#ifdef _WIN32
    // Run under Wine, the slowest request also times Wine's own scheduling
    // of 1024 sockets on a busy machine (one of 20 was seen at 373 ms while
    // the median stayed at 7 ms); the median holds the bound.
    EXPECT_LT(times.back(), 1000ms) << all;
#else
    EXPECT_LT(times.back(), 100ms) << all;
#endif
    EXPECT_FALSE(fs::exists(f.groupFile("macro")));
  }
}

TEST(ConnectionPages, NoSiteMayFrameThem) {
  ServerFixture f;
  auto cli = f.client();
  for (const char* path : {"/", "/g/macro/", "/g/peces/", "/api/info", "/g/macro/api/datos", "/fuentes/", "/nada"}) {
    auto res = cli.Get(path);
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->get_header_value_count("Content-Security-Policy"), 1u) << path;
    EXPECT_EQ(res->get_header_value("Content-Security-Policy"), "frame-ancestors 'none'") << path;
    EXPECT_EQ(res->get_header_value_count("X-Frame-Options"), 1u) << path;
    EXPECT_EQ(res->get_header_value("X-Frame-Options"), "DENY") << path;
  }
}

// Kept-alive connections and requests that follow each other on one
// connection still work through the buffered head.
TEST(ConnectionKeepAlive, RequestsInARowOnOneConnection) {
  ServerFixture f;
  RawConnection c(f.port);
  std::string two =
      "GET /api/ping HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
      "PUT /g/macro/api/datos HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Aquor: 1\r\nContent-Length: 7\r\n\r\n{\"b\":2}"
      "GET /g/macro/api/datos HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  ASSERT_TRUE(c.send(two));
  std::string answers = c.readAll();
  std::size_t oks = 0;
  for (std::size_t at = 0; (at = answers.find("HTTP/1.1 200 OK\r\n", at)) != std::string::npos; ++at) ++oks;
  EXPECT_EQ(oks, 3u) << answers;
  EXPECT_NE(answers.find("{\n  \"b\": 2\n}"), std::string::npos) << answers;
}

}  // namespace
}  // namespace aquor::test
