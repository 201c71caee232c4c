// Taxon lookup against a fake species-match service on loopback.
#include "taxon.h"
#include "testutil.h"
#include "version.h"

#include <gtest/gtest.h>
#include <httplib.h>

#ifndef _WIN32
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using aquor::GbifMatch;
using aquor::GbifSettings;
using aquor::TaxResp;

// What the fake saw of one request.
struct Seen {
  std::string target;  // raw request target, query included
  std::string path;
  // A parameter that was not sent reads as an empty string, so "" also stands for an absent one.
  std::string name, rank, kingdom;  // decoded query parameters
  std::string userAgent;
};

// How the fake answers one request.
struct Reply {
  // Stream: `body`, then the letter a up to `length` bytes in all, with a
  // Content-Length or in chunks.
  enum Kind { Normal, Hang, Dribble, Stream };
  int status = 200;
  std::string body = R"({"matchType":"NONE","confidence":100})";
  Kind kind = Normal;
  std::string location;  // sent as Location when not empty
  std::string encoding;  // sent as Content-Encoding when not empty
  std::size_t length = 0;
  bool chunked = false;
};

// The body is readable JSON, so a failure in the lookup comes from the status code and not from
// the parsing.
Reply status(int code) {
  Reply r;
  r.status = code;
  r.body = R"({"message":"no"})";
  return r;
}
Reply body(std::string b) {
  Reply r;
  r.body = std::move(b);
  return r;
}
// Only the kind matters here: handle returns before it copies the status or the body.
Reply hang() {
  Reply r;
  r.kind = Reply::Hang;
  return r;
}

// A match answer shaped like the service's, for a genus or a species.
std::string matchJson(const std::string& type, const std::string& genus, const std::string& kingdom = "Animalia",
                      const std::string& canonical = "Baetis rhodani",
                      const std::string& scientific = "Baetis rhodani (Pictet, 1843)") {
  // The arguments are pasted in without escaping, so they must not hold quotes or backslashes.
  // Phylum, class, order and family are fixed, and therefore read the same in species and genus
  // answers.
  return R"({"usageKey":1416364,"scientificName":")" + scientific + R"(","canonicalName":")" + canonical +
         R"(","rank":"SPECIES","status":"ACCEPTED","confidence":98,"matchType":")" + type + R"(","kingdom":")" +
         kingdom + R"(","phylum":"Arthropoda","order":"Ephemeroptera","family":"Baetidae","genus":")" + genus +
         R"(","species":"Baetis rhodani","class":"Insecta","synonym":false})";
}

// Loopback stand-in for the species-match service. The script maps a request
// to its reply; every request is recorded.
class FakeGbif {
 public:
  using Script = std::function<Reply(const Seen&)>;

  // A test may hand in its own server, such as one with TLS; otherwise a plain one is made. The
  // port is bound before the thread starts, so it is known as soon as the constructor returns.
  explicit FakeGbif(Script script, std::unique_ptr<httplib::Server> svr = nullptr)
      : script_(std::move(script)), svr_(svr ? std::move(svr) : std::make_unique<httplib::Server>()) {
    // The pattern takes every path, so a request to a wrong one is recorded as well instead of
    // getting lost.
    svr_->Get(".*", [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); });
    port_ = svr_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { svr_->listen_after_bind(); });
    // stop() is ignored until the server runs, so wait for that here.
    while (!svr_->is_running()) std::this_thread::sleep_for(1ms);
  }

  // The order matters: waiting handlers are released first, then the server is stopped and its
  // thread joined. Without the release, a hanging handler could hold up the end of the test for up
  // to five seconds.
  ~FakeGbif() {
    {
      // The flag changes under the mutex so that a handler between its check and its wait cannot
      // miss the notification.
      std::lock_guard<std::mutex> lock(m_);
      released_ = true;
    }
    cv_.notify_all();
    svr_->stop();
    thread_.join();
  }

  int port() const { return port_; }
  std::string base(const char* scheme = "http") const {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_);
  }
  // Gives a copy made under the lock, because handlers on the server's threads may still be adding
  // requests.
  std::vector<Seen> seen() {
    std::lock_guard<std::mutex> lock(m_);
    return seen_;
  }

 private:
  void handle(const httplib::Request& req, httplib::Response& res) {
    Seen s;
    s.target = req.target;
    s.path = req.path;
    s.name = req.get_param_value("name");
    s.rank = req.get_param_value("rank");
    s.kingdom = req.get_param_value("kingdom");
    s.userAgent = req.get_header_value("User-Agent");
    {
      std::lock_guard<std::mutex> lock(m_);
      seen_.push_back(s);
    }
    Reply r = script_(s);
    if (r.kind == Reply::Hang) {
      std::unique_lock<std::mutex> lock(m_);
      cv_.wait_for(lock, 5s, [this] { return released_; });
      return;
    }
    res.status = r.status;
    if (!r.location.empty()) res.set_header("Location", r.location);
    if (!r.encoding.empty()) res.set_header("Content-Encoding", r.encoding);
    if (r.kind == Reply::Stream) {
      // A type the library does not compress on its own.
      const char* type = "application/octet-stream";
      auto provide = [r, fill = std::string(64 * 1024, 'a')](size_t offset, httplib::DataSink& sink) {
        if (offset >= r.length) {
          sink.done();
          return true;
        }
        if (offset < r.body.size()) return sink.write(r.body.data() + offset, r.body.size() - offset);
        return sink.write(fill.data(), std::min(fill.size(), r.length - offset));
      };
      if (r.chunked)
        res.set_chunked_content_provider(type, provide);
      else
        res.set_content_provider(r.length, type, [provide](size_t offset, size_t, httplib::DataSink& sink) {
          return provide(offset, sink);
        });
      return;
    }
    if (!r.encoding.empty()) {
      res.set_content(r.body, "application/octet-stream");
      return;
    }
    if (r.kind == Reply::Dribble) {
      // Headers at once, then one byte of a long body every 100 ms.
      res.set_content_provider(200, "application/json", [this](size_t, size_t, httplib::DataSink& sink) {
        std::unique_lock<std::mutex> lock(m_);
        if (cv_.wait_for(lock, 100ms, [this] { return released_; })) return false;
        lock.unlock();
        return sink.write(" ", 1);
      });
      return;
    }
    res.set_content(r.body, "application/json");
  }

  Script script_;
  std::unique_ptr<httplib::Server> svr_;
  int port_ = -1;
  // Started in the constructor's body, when the members declared below, which the handlers use,
  // already exist.
  std::thread thread_;
  // Guards released_ and seen_, which the handlers share with the test's own thread.
  std::mutex m_;
  std::condition_variable cv_;
  bool released_ = false;
  std::vector<Seen> seen_;
};

// Script keyed by step: "species" for the species request, the kingdom name
// for a genus request ("" when none was sent). Unlisted steps find nothing.
FakeGbif::Script byStep(std::map<std::string, Reply> replies) {
  return [replies = std::move(replies)](const Seen& s) {
    // Any request whose rank is not GENUS counts as the species step, whatever its kingdom.
    std::string key = s.rank == "GENUS" ? s.kingdom : "species";
    auto it = replies.find(key);
    return it == replies.end() ? Reply{} : it->second;
  };
}

// The short default keeps tests that run into the limit brief; a test that measures time passes
// its own.
GbifSettings settings(const FakeGbif& fake, std::chrono::milliseconds timeout = 300ms) {
  return GbifSettings{fake.base(), timeout};
}

// Leaves nombre, fuente, match and error to the caller, since a failed lookup and one that found
// nothing differ in just those.
void expectEmptyClassification(const TaxResp& r) {
  EXPECT_EQ(r.aceptado, "");
  EXPECT_EQ(r.autor, "");
  EXPECT_EQ(r.estado, "");
  EXPECT_EQ(r.reino, "");
  EXPECT_EQ(r.division, "");
  EXPECT_EQ(r.clase, "");
  EXPECT_EQ(r.orden, "");
  EXPECT_EQ(r.familia, "");
  EXPECT_EQ(r.genero, "");
}

// --- species step ---------------------------------------------------------

struct SpeciesCase {
  const char* matchType;
  const char* match;  // expected answer match
  size_t requests;    // requests expected in all
};

// GoogleTest finds this through the argument's type and prints the match type instead of the raw
// bytes of the struct.
void PrintTo(const SpeciesCase& c, std::ostream* os) { *os << c.matchType; }

class TaxonSpeciesStep : public testing::TestWithParam<SpeciesCase> {};

// EXACT and FUZZY end after one request; the others go on to the genus step and make two. The
// lower-case "exact" row shows that the comparison respects case.
TEST_P(TaxonSpeciesStep, OnlyExactOrFuzzyEndsTheLookup) {
  const SpeciesCase c = GetParam();
  // The genus step, when reached, finds the genus in the first kingdom; its
  // answer is told apart from the species one by kingdom and accepted name.
  FakeGbif fake(
      byStep({{"species", body(matchJson(c.matchType, "Baetis"))},
              {"Chromista", body(matchJson("EXACT", "Baetis", "Chromista", "Baetis", "Baetis Leach, 1815"))}}));
  // Name and species carry blanks that must be trimmed before the request. The genus is left
  // empty, so the first word of the name serves for it.
  TaxResp r = aquor::taxonLookup(settings(fake), "  Baetis rhodani\t", "", " rhodani ", "");
  auto seen = fake.seen();
  // Fatal on a mismatch, because the entries are read by index below; seen[1] is touched just in
  // the branch where two requests are expected.
  ASSERT_EQ(seen.size(), c.requests);
  EXPECT_EQ(seen[0].target, "/v1/species/match?name=Baetis+rhodani");
  EXPECT_FALSE(r.error);
  EXPECT_EQ(r.nombre, "Baetis rhodani");
  EXPECT_EQ(r.fuente, "gbif");
  EXPECT_EQ(r.match, c.match);
  if (std::string(c.match) == "exacta") {
    EXPECT_EQ(r.aceptado, "Baetis rhodani");
    EXPECT_EQ(r.autor, "Baetis rhodani (Pictet, 1843)");
    EXPECT_EQ(r.reino, "Animalia");
  } else {
    EXPECT_EQ(seen[1].target, "/v1/species/match?kingdom=Chromista&name=Baetis&rank=GENUS");
    EXPECT_EQ(r.aceptado, "Baetis");
    EXPECT_EQ(r.autor, "Baetis Leach, 1815");
    EXPECT_EQ(r.reino, "Chromista");
  }
  EXPECT_EQ(r.estado, "ACCEPTED");
  EXPECT_EQ(r.division, "Arthropoda");
  EXPECT_EQ(r.clase, "Insecta");
  EXPECT_EQ(r.orden, "Ephemeroptera");
  EXPECT_EQ(r.familia, "Baetidae");
  EXPECT_EQ(r.genero, "Baetis");
}

// The index keeps test names distinct even where case is ignored: EXACT_0 and exact_4.
INSTANTIATE_TEST_SUITE_P(TaxonMatchTypes, TaxonSpeciesStep,
                         testing::Values(SpeciesCase{"EXACT", "exacta", 1}, SpeciesCase{"FUZZY", "exacta", 1},
                                         SpeciesCase{"HIGHERRANK", "genero", 2}, SpeciesCase{"NONE", "genero", 2},
                                         SpeciesCase{"exact", "genero", 2}),
                         [](const testing::TestParamInfo<SpeciesCase>& i) {
                           return std::string(i.param.matchType) + "_" + std::to_string(i.index);
                         });

TEST(TaxonLookup, SpeciesFailureEndsLookupWithoutGenusStep) {
  // Chromista would find the genus if it were asked, so the single request and the error prove
  // that the lookup stopped at the failure.
  FakeGbif fake(byStep({{"species", status(503)}, {"Chromista", body(matchJson("EXACT", "Baetis"))}}));
  TaxResp r = aquor::taxonLookup(settings(fake), "Baetis rhodani", "", "rhodani", "");
  EXPECT_EQ(fake.seen().size(), 1u);
  EXPECT_TRUE(r.error);
  EXPECT_EQ(r.mensaje, "GBIF respondió Service Unavailable");
  EXPECT_EQ(r.nombre, "");
  EXPECT_EQ(r.fuente, "");
  EXPECT_EQ(r.match, "");
  expectEmptyClassification(r);
}

TEST(TaxonLookup, BlankNameAsksNothing) {
  FakeGbif fake(byStep({}));
  // The genus, species and kingdom are filled in, yet a blank name alone is enough to refuse the
  // query before any request.
  for (const char* blank : {"", "   ", " \t\r\n "}) {
    SCOPED_TRACE(testing::Message() << "nombre=\"" << blank << "\"");
    TaxResp r = aquor::taxonLookup(settings(fake), blank, "Baetis", "rhodani", "Animalia");
    EXPECT_TRUE(r.error);
    EXPECT_EQ(r.mensaje, "consulta vacía");
    EXPECT_EQ(r.nombre, "");
    EXPECT_EQ(r.fuente, "");
  }
  EXPECT_TRUE(fake.seen().empty());
}

// --- genus step -----------------------------------------------------------

TEST(TaxonLookup, GenusStepWalksKingdomsInOrderAndKeepsFullName) {
  // With no scripted replies no kingdom matches, so the walk has to go through all four.
  FakeGbif fake(byStep({}));
  // No species given: no species request; the genus is the first word.
  TaxResp r = aquor::taxonLookup(settings(fake), " Baetis  rhodani ", "", "  ", "");
  auto seen = fake.seen();
  ASSERT_EQ(seen.size(), 4u);
  const char* order[] = {"Chromista", "Plantae", "Bacteria", "Protozoa"};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[i].path, "/v1/species/match");
    EXPECT_EQ(seen[i].kingdom, order[i]);
    EXPECT_EQ(seen[i].name, "Baetis");
    EXPECT_EQ(seen[i].rank, "GENUS");
    EXPECT_EQ(seen[i].userAgent, std::string("Aquor/") + aquor::kVersion + " (monitoreo ambiental)");
  }
  EXPECT_FALSE(r.error);
  // Blanks are trimmed at the ends alone: the double one inside stays in the answer, although the
  // request carried just the first word.
  EXPECT_EQ(r.nombre, "Baetis  rhodani");
  EXPECT_EQ(r.fuente, "gbif");
  EXPECT_EQ(r.match, "ninguna");
  expectEmptyClassification(r);
}

TEST(TaxonLookup, GivenKingdomIsTheOnlyOneAsked) {
  FakeGbif fake(byStep({}));
  // A given genus wins over the first word of the name: the second request asks for Cloeon, not
  // Baetis. The given kingdom goes into the species request as well and replaces the walk through
  // the four.
  TaxResp r = aquor::taxonLookup(settings(fake), "Baetis rhodani", "Cloeon", "rhodani", "Animalia");
  auto seen = fake.seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].target, "/v1/species/match?kingdom=Animalia&name=Baetis+rhodani");
  EXPECT_EQ(seen[1].target, "/v1/species/match?kingdom=Animalia&name=Cloeon&rank=GENUS");
  EXPECT_FALSE(r.error);
  EXPECT_EQ(r.match, "ninguna");
  EXPECT_EQ(r.nombre, "Baetis rhodani");
}

struct GenusCase {
  // Also used as the test's name, so it may hold only letters, digits and underscores, and must be
  // unique.
  const char* label;
  std::map<std::string, Reply> replies;
  // The walk stops at the first kingdom that counts: a match in Bacteria, the third, means three
  // requests, and no match at all means four.
  size_t requests;
  const char* match;    // "" for an error answer
  const char* reino;    // kingdom of the answer that counted
  const char* mensaje;  // for an error answer
};

void PrintTo(const GenusCase& c, std::ostream* os) { *os << c.label; }

class TaxonGenusStep : public testing::TestWithParam<GenusCase> {};

TEST_P(TaxonGenusStep, Outcome) {
  const GenusCase& c = GetParam();
  FakeGbif fake(byStep(c.replies));
  // The species is empty, so no species request is made and the count covers kingdoms alone.
  TaxResp r = aquor::taxonLookup(settings(fake), "Baetis rhodani", "", "", "");
  EXPECT_EQ(fake.seen().size(), c.requests);
  // An empty expected match marks a row that must end in an error.
  if (*c.match) {
    EXPECT_FALSE(r.error);
    EXPECT_EQ(r.mensaje, "");
    EXPECT_EQ(r.match, c.match);
    EXPECT_EQ(r.nombre, "Baetis rhodani");
    EXPECT_EQ(r.reino, c.reino);
  } else {
    EXPECT_TRUE(r.error);
    EXPECT_EQ(r.mensaje, c.mensaje);
    EXPECT_EQ(r.nombre, "");
    EXPECT_EQ(r.match, "");
  }
}

// A failing kingdom does not stop the walk. If a later one matches, the failure is dropped; if
// none does, the last failure is reported: with 503 from Chromista and 500 from Bacteria, the
// message is that of the 500.
INSTANTIATE_TEST_SUITE_P(
    TaxonKingdoms, TaxonGenusStep,
    testing::Values(
        GenusCase{"EmptyGenusDoesNotCount",
                  {{"Chromista", body(matchJson("EXACT", "", "Chromista"))},
                   {"Plantae", body(matchJson("EXACT", "Baetis", "Plantae"))}},
                  2,
                  "genero",
                  "Plantae",
                  ""},
        GenusCase{"FuzzyGenusCounts",
                  {{"Bacteria", body(matchJson("FUZZY", "Baetis", "Bacteria"))}},
                  3,
                  "genero",
                  "Bacteria",
                  ""},
        GenusCase{
            "HigherRankDoesNotCount", {{"Chromista", body(matchJson("HIGHERRANK", "Baetis"))}}, 4, "ninguna", "", ""},
        GenusCase{"FailureThenMatchSucceeds",
                  {{"Chromista", status(503)}, {"Protozoa", body(matchJson("EXACT", "Baetis", "Protozoa"))}},
                  4,
                  "genero",
                  "Protozoa",
                  ""},
        GenusCase{"FailureThenNothing", {{"Plantae", status(503)}}, 4, "", "", "GBIF respondió Service Unavailable"},
        GenusCase{"LastFailureIsReported",
                  {{"Chromista", status(503)}, {"Bacteria", status(500)}},
                  4,
                  "",
                  "",
                  "GBIF respondió Internal Server Error"},
        GenusCase{"UnreadableAnswerIsAFailure",
                  {{"Protozoa", body("<html>busy</html>")}},
                  4,
                  "",
                  "",
                  "respuesta de GBIF ilegible: JSON no válido cerca del byte 1"}),
    [](const testing::TestParamInfo<GenusCase>& i) { return i.param.label; });

TEST(TaxonLookup, TimedOutKingdomIsReportedWhenNothingIsFound) {
  // Plantae is the second kingdom. After its 300 ms run out the remaining two are still asked,
  // which makes four requests.
  FakeGbif fake(byStep({{"Plantae", hang()}}));
  auto start = std::chrono::steady_clock::now();
  TaxResp r = aquor::taxonLookup(settings(fake, 300ms), "Baetis", "", "", "");
  auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(fake.seen().size(), 4u);
  EXPECT_TRUE(r.error);
  EXPECT_EQ(r.mensaje, "GET " + fake.base() +
                           "/v1/species/match?kingdom=Plantae&name=Baetis&"
                           "rank=GENUS: tiempo de espera agotado (300 ms)");
  // Well under the five seconds the fake would hold the request, so it was the client's limit that
  // ended the wait.
  EXPECT_LT(elapsed, 2s);
}

// --- one request ----------------------------------------------------------

struct QueryCase {
  std::string name;
  // True asks for a genus and adds rank=GENUS; false sends no rank.
  bool genus;
  std::string kingdom;
  std::string target;
};

// Parameters come in alphabetical order and empty ones are left out. A blank becomes +, the signs
// - _ . ~ stay, and other bytes outside letters and digits become % with upper-case digits: ñ is
// the two bytes C3 B1, so %C3%B1.
TEST(GbifQuery, QueryStringBytes) {
  const QueryCase cases[] = {
      {"Baetis", false, "", "/v1/species/match?name=Baetis"},
      {"Baetis rhodani", true, "Animalia", "/v1/species/match?kingdom=Animalia&name=Baetis+rhodani&rank=GENUS"},
      {"Año & ñu=1/+%?#", false, "Plantae y algas",
       "/v1/species/match?kingdom=Plantae+y+algas&name=A%C3%B1o+%26+%C3%B1u%"
       "3D1%2F%2B%25%3F%23"},
      {"a-b_c.d~e*'()", true, "", "/v1/species/match?name=a-b_c.d~e%2A%27%28%29&rank=GENUS"},
  };
  FakeGbif fake(byStep({}));
  for (const auto& c : cases) {
    auto m = aquor::gbifQuery(settings(fake), c.name, c.genus, c.kingdom);
    // The error text is read just when the check fails, which is when there is one.
    EXPECT_TRUE(m) << m.error().text;
  }
  auto seen = fake.seen();
  ASSERT_EQ(seen.size(), std::size(cases));
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(seen[i].target, cases[i].target);
    // The server decodes the very values that were sent.
    EXPECT_EQ(seen[i].name, cases[i].name);
    EXPECT_EQ(seen[i].kingdom, cases[i].kingdom);
    EXPECT_EQ(seen[i].rank, cases[i].genus ? "GENUS" : "");
    EXPECT_EQ(seen[i].userAgent, std::string("Aquor/") + aquor::kVersion + " (monitoreo ambiental)");
  }
}

TEST(GbifQuery, ReadsTextMembersOnly) {
  // A number, a null, an array and an object stand where text is expected, and genus is absent:
  // each must read as empty without spoiling the good members or failing the request.
  FakeGbif fake([](const Seen&) {
    return body(R"({"matchType":"EXACT","canonicalName":"Baetis",)"
                R"("scientificName":"Baetis Leach, 1815","status":"ACCEPTED",)"
                R"("kingdom":"Animalia","phylum":7,"class":null,)"
                R"("order":["Ephemeroptera"],"family":{"n":"Baetidae"},)"
                R"("rank":"GENUS","usageKey":1})");
  });
  auto found = aquor::gbifQuery(settings(fake), "Baetis", true, "");
  ASSERT_TRUE(found) << found.error().text;
  const GbifMatch& m = *found;
  EXPECT_EQ(m.matchType, "EXACT");
  EXPECT_EQ(m.canonicalName, "Baetis");
  EXPECT_EQ(m.scientificName, "Baetis Leach, 1815");
  EXPECT_EQ(m.status, "ACCEPTED");
  EXPECT_EQ(m.kingdom, "Animalia");
  EXPECT_EQ(m.phylum, "");
  EXPECT_EQ(m.klass, "");
  EXPECT_EQ(m.order, "");
  EXPECT_EQ(m.family, "");
  EXPECT_EQ(m.genus, "");
}

struct FailCase {
  const char* label;
  Reply reply;
  std::string error;  // exact text, or a prefix when prefixOnly
  bool prefixOnly = false;
};

TEST(GbifQuery, AnswersThatAreNotAMatch) {
  // The target is on the same fake, which answers every path, so following the redirect would show
  // up as a second recorded request.
  Reply redirect = status(301);
  redirect.location = "/v1/elsewhere";
  // The message carries the standard phrase for the code. 299 has none, so its text ends right
  // after the blank. Valid JSON that is not an object counts as unreadable too.
  const FailCase cases[] = {
      {"404", status(404), "GBIF respondió Not Found"},
      {"429", status(429), "GBIF respondió Too Many Requests"},
      {"500", status(500), "GBIF respondió Internal Server Error"},
      {"503", status(503), "GBIF respondió Service Unavailable"},
      {"unknown code", status(299), "GBIF respondió "},
      {"redirect not followed", redirect, "GBIF respondió Moved Permanently"},
      {"not JSON", body("Service temporarily down"), "respuesta de GBIF ilegible: ", true},
      {"truncated JSON", body(R"({"matchType":"EXA)"), "respuesta de GBIF ilegible: ", true},
      {"array", body(R"([{"matchType":"EXACT"}])"), "respuesta de GBIF ilegible: ", true},
      {"string", body(R"("EXACT")"), "respuesta de GBIF ilegible: ", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // A new fake for each row starts with an empty record, so the count of one below belongs to
    // this row alone.
    FakeGbif fake([&](const Seen&) { return c.reply; });
    auto m = aquor::gbifQuery(settings(fake), "Baetis", false, "");
    ASSERT_FALSE(m);
    const std::string& err = m.error().text;
    if (c.prefixOnly) {
      // Searching backwards from position 0 can match just at the start, so this tests for a
      // prefix.
      EXPECT_EQ(err.rfind(c.error, 0), 0u) << err;
      EXPECT_GT(err.size(), c.error.size()) << "no detail given";
    } else {
      EXPECT_EQ(err, c.error);
    }
    // Only the one request: a redirect is not followed.
    EXPECT_EQ(fake.seen().size(), 1u);
  }
}

TEST(GbifQuery, RefusedConnectionNamesRequestAndCause) {
  // A bound socket that does not listen: connecting to it is refused, and the
  // port cannot be taken by anyone else meanwhile.
  auto sock = ::socket(AF_INET, SOCK_STREAM, 0);
  // Zeroed, so the port is 0 and the system picks a free one when binding.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
#ifdef _WIN32
  int len = sizeof addr;
#else
  socklen_t len = sizeof addr;
#endif
  // Writes the port the system chose into addr, from where the base address below takes it.
  ASSERT_EQ(::getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  const std::string base = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port));

  // A refusal comes at once; the long limit only keeps a busy machine from
  // turning it into a time-out.
  auto m = aquor::gbifQuery(GbifSettings{base, 5000ms}, "Baetis rhodani", false, "");
  ASSERT_FALSE(m);
  const std::string& err = m.error().text;
  EXPECT_EQ(err, "GET " + base +
                     "/v1/species/match?name=Baetis+rhodani: no se pudo "
                     "conectar");
#ifdef _WIN32
  ::closesocket(sock);
#else
  ::close(sock);
#endif
}

TEST(GbifQuery, DeadlineCoversTheWholeAnswer) {
  // Every single read succeeds well within the limit, so only an overall
  // deadline can end this request.
  FakeGbif fake([](const Seen&) {
    // At one byte every 100 ms, no single read comes near the limit of 300 or 500 ms, while the
    // whole body would take about 20 seconds.
    Reply r;
    r.kind = Reply::Dribble;
    return r;
  });
  // Two limits show that the time taken follows the setting and is not a fixed one.
  for (auto limit : {300ms, 500ms}) {
    SCOPED_TRACE(limit.count());
    auto start = std::chrono::steady_clock::now();
    auto m = aquor::gbifQuery(settings(fake, limit), "Baetis", false, "");
    auto elapsed = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(m);
    const std::string& err = m.error().text;
    EXPECT_GE(elapsed, limit);
    // The 600 ms of slack allow for a busy machine and still lie far below the time the full body
    // needs.
    EXPECT_LT(elapsed, limit + 600ms);
    EXPECT_EQ(err, "GET " + fake.base() + "/v1/species/match?name=Baetis: " + "tiempo de espera agotado (" +
                       std::to_string(limit.count()) + " ms)");
  }
}

TEST(GbifQuery, SilentServerTimesOutWithWholeSecondsInText) {
  FakeGbif fake([](const Seen&) { return hang(); });
  auto m = aquor::gbifQuery(settings(fake, 1000ms), "Baetis", false, "");
  ASSERT_FALSE(m);
  const std::string& err = m.error().text;
  EXPECT_EQ(err, "GET " + fake.base() +
                     "/v1/species/match?name=Baetis: tiempo de espera "
                     "agotado (1 s)");
}

// --- hostile answers ---------------------------------------------------------

constexpr std::size_t kGiB = std::size_t{1} << 30;

Reply stream(std::size_t length, bool chunked, std::string start = R"({"matchType":"EXACT","canonicalName":")") {
  Reply r;
  r.kind = Reply::Stream;
  r.body = std::move(start);
  r.length = length;
  r.chunked = chunked;
  return r;
}

// A gzip member of about `packed` bytes whose DEFLATE stream inflates to
// 1032 times as much: one literal zero, then copies of 258 bytes at distance
// 1, each written in two bits by a dynamic Huffman block whose only codes are
// the literal 0, the end of the block and the length 258. Written out here
// because the Windows build has no compression library.
std::string gzipBomb(std::size_t packed) {
  std::string out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
  unsigned bits = 0;
  int used = 0;
  auto put = [&](unsigned value, int count) {  // LSB first, as DEFLATE packs numbers
    for (int i = 0; i < count; ++i) {
      bits |= ((value >> i) & 1u) << used;
      if (++used == 8) {
        out += static_cast<char>(bits);
        bits = 0;
        used = 0;
      }
    }
  };
  auto code = [&](unsigned value, int count) {  // Huffman codes go most significant bit first
    for (int i = count - 1; i >= 0; --i) put((value >> i) & 1u, 1);
  };
  put(1, 1);   // last block
  put(2, 2);   // dynamic Huffman codes
  put(29, 5);  // 286 literal/length codes
  put(0, 5);   // 1 distance code
  put(14, 4);  // 18 code-length codes, in the order 16 17 18 0 8 7 9 6 10 5 11 4 12 3 13 2 14 1
  for (int len : {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2}) put(static_cast<unsigned>(len), 3);
  // Code-length codes: 18 -> 0, 1 -> 10, 2 -> 11.
  code(3, 2);               // literal 0: length 2
  code(0, 1), put(127, 7);  // 138 zeros
  code(0, 1), put(106, 7);  // 117 zeros: literals 1 to 255
  code(3, 2);               // end of block: length 2
  code(0, 1), put(17, 7);   // 28 zeros: lengths 257 to 284
  code(2, 2);               // length 258: length 1
  code(2, 2);               // distance 1: length 1
  // Literal/length codes: 285 -> 0, literal 0 -> 10, end -> 11; distance 1 -> 0.
  code(2, 2);
  while (out.size() < packed) put(0, 8);  // four copies of 258 bytes per byte
  code(3, 2);
  put(0, 7);
  out.append(8, '\0');  // trailer; never reached
  return out;
}

Reply gzipped(std::string b) {
  Reply r;
  r.body = std::move(b);
  r.encoding = "gzip";
  return r;
}

TEST(GbifQuery, HostileAnswersAreRefusedWithinBoundedMemory) {
  const std::string tooLarge = "respuesta de GBIF demasiado grande: pasa de 1 MiB";
  const std::string longText = R"({"matchType":"EXACT","canonicalName":")" + std::string(2000, 'a') + R"("})";
  const std::string longNote = R"({"matchType":"EXACT","note":")" + std::string(600000, 'n') + R"("})";
  const std::string longKey = R"({"matchType":"EXACT",")" + std::string(5000, 'k') + R"(":1})";
#ifdef _WIN32
  // The Windows client asks for no compression and inflates nothing: the
  // bytes come as they were sent, and are no JSON.
  const std::string bomb = "respuesta de GBIF ilegible: JSON no válido cerca del byte 1";
#else
  const std::string bomb = tooLarge;
#endif
  const FailCase cases[] = {
      {"1 GiB with its length", stream(kGiB, false), tooLarge},
      {"1 GiB in chunks", stream(kGiB, true), tooLarge},
      {"200 MB text in a valid answer", stream(200'000'000, false), tooLarge},
      {"1 MiB and one byte", stream((1 << 20) + 1, true, "{\"a\":\""), tooLarge},
      {"1 MB of gzip inflating to 1 GiB", gzipped(gzipBomb(1'000'000)), bomb},
      {"2000-byte name", body(longText),
       "respuesta de GBIF ilegible: un texto de \"canonicalName\" pasa de 1024 bytes"},
      {"600 kB note", body(longNote), "respuesta de GBIF ilegible: un texto de \"note\" pasa de 1024 bytes"},
      {"5000-byte key", body(longKey), "respuesta de GBIF ilegible: un texto pasa de 1024 bytes"},
  };
  aquor::test::PeakMemory peak;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    FakeGbif fake([&](const Seen&) { return c.reply; });
    peak.restart();
    // Time enough to read all of an answer that nothing stops.
    TaxResp r = aquor::taxonLookup(settings(fake, 20s), "Baetis rhodani", "", "rhodani", "");
    EXPECT_TRUE(r.error);
    EXPECT_EQ(r.mensaje, c.error);
    EXPECT_EQ(r.aceptado, "");
    EXPECT_EQ(fake.seen().size(), 1u);
    if (auto bytes = peak.bytes()) {
      EXPECT_LT(*bytes, std::size_t{64} << 20);
    }
  }
}

TEST(GbifQuery, AnswersJustWithinTheLimitsAreRead) {
  // 1 MiB exactly, made of white space after a real answer whose name has
  // 1024 bytes.
  const std::string answer = matchJson("EXACT", "Baetis", "Animalia", std::string(1024, 'b'));
  const std::string padded = answer + std::string((1 << 20) - answer.size(), ' ');
  FakeGbif fake([&](const Seen&) { return body(padded); });
  auto m = aquor::gbifQuery(settings(fake, 5s), "Baetis", false, "");
  ASSERT_TRUE(m) << m.error().text;
  EXPECT_EQ(m->canonicalName, std::string(1024, 'b'));
  EXPECT_EQ(m->genus, "Baetis");
}

// Certificates: the Linux build checks them with OpenSSL against the system
// bundle; the Windows build leaves them to the system.
#ifndef _WIN32
// A certificate for 127.0.0.1 signed by nobody the system trusts.
struct SelfSigned {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  SelfSigned() {
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* n = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(n, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert, n);
    X509_sign(cert, key, EVP_sha256());
  }
  ~SelfSigned() {
    X509_free(cert);
    EVP_PKEY_free(key);
  }
};

TEST(GbifQuery, UntrustedCertificateIsRefused) {
  SelfSigned id;
  ASSERT_NE(id.key, nullptr);
  auto svr = std::make_unique<httplib::SSLServer>(id.cert, id.key);
  ASSERT_TRUE(svr->is_valid());
  // The script has an exact match ready, so a client that accepted the certificate would succeed
  // and fail this test.
  FakeGbif fake(byStep({{"species", body(matchJson("EXACT", "Baetis"))}}), std::move(svr));
  auto m = aquor::gbifQuery(GbifSettings{fake.base("https"), 2000ms}, "Baetis", false, "");
  ASSERT_FALSE(m);
  const std::string& err = m.error().text;
  EXPECT_EQ(err, "GET " + fake.base("https") +
                     "/v1/species/match?name=Baetis: certificado del "
                     "servidor no válido");
  // The refusal happens in the TLS handshake, before any HTTP request reaches the handler.
  EXPECT_TRUE(fake.seen().empty());
}

// --- serialised answer ----------------------------------------------------

#endif

TEST(TaxonJson, SuccessAnswerFromLookup) {
  FakeGbif fake(byStep({{"species", body(matchJson("EXACT", "Baetis", "Animalia", "Baetis <rhodani>",
                                                   "Baetis rhodani (Pictet & Eaton)"))}}));
  TaxResp r = aquor::taxonLookup(settings(fake), "Baetis rhodani", "", "rhodani", "Animalia");
  EXPECT_EQ(r.toJson(), R"j({"nombre":"Baetis rhodani","fuente":"gbif","match":"exacta",)j"
                        R"j("aceptado":"Baetis \u003crhodani\u003e",)j"
                        R"j("autor":"Baetis rhodani (Pictet \u0026 Eaton)",)j"
                        R"j("estado":"ACCEPTED","reino":"Animalia","division":"Arthropoda",)j"
                        R"j("clase":"Insecta","orden":"Ephemeroptera","familia":"Baetidae",)j"
                        R"j("genero":"Baetis"})j");
}

TEST(TaxonJson, ErrorAnswerFromLookup) {
  FakeGbif fake(byStep({{"species", status(503)}}));
  TaxResp r = aquor::taxonLookup(settings(fake), "Baetis rhodani", "", "rhodani", "");
  // A failure keeps the same members in the same order, empty, and adds error and mensaje at the
  // end.
  EXPECT_EQ(r.toJson(), R"j({"nombre":"","fuente":"","match":"","aceptado":"","autor":"",)j"
                        R"j("estado":"","reino":"","division":"","clase":"","orden":"",)j"
                        R"j("familia":"","genero":"","error":true,)j"
                        R"j("mensaje":"GBIF respondió Service Unavailable"})j");
}

TEST(TaxonJson, EscapesAndBadBytes) {
  TaxResp r;
  // The last byte is not valid UTF-8 and has to come out as the replacement character, bytes EF BF
  // BD, while the valid ñ passes unchanged.
  r.nombre = "Año <b>\"x\"</b> & \xff";
  r.match = "ninguna";
  // Set by hand beside a match value, which no lookup in these tests gives: it shows that the
  // error members are added without clearing the others.
  r.error = true;
  r.mensaje = "a\\b\n";
  EXPECT_EQ(r.toJson(),
            "{\"nombre\":\"Año \\u003cb\\u003e\\\"x\\\"\\u003c/b\\u003e "
            "\\u0026 \xEF\xBF\xBD\",\"fuente\":\"\",\"match\":\"ninguna\","
            "\"aceptado\":\"\",\"autor\":\"\",\"estado\":\"\",\"reino\":\"\","
            "\"division\":\"\",\"clase\":\"\",\"orden\":\"\",\"familia\":\"\","
            "\"genero\":\"\",\"error\":true,\"mensaje\":\"a\\\\b\\n\"}");
}

}  // namespace
