// The endpoints under /g/<id>/: routing, the data file with its backup, the
// exported workbooks, the reference files and the desktop actions.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "testutil.h"

namespace aquor::test {
namespace {

const std::string kJson = "application/json; charset=utf-8";
const std::string kText = "text/plain; charset=utf-8";

// ASSERT_TRUE needs a function returning void and leaves only that function, so a request that got
// no answer ends this check while the calling test goes on to its next line. An absent header
// reads as an empty string, which is why the 204 case below passes "" as the type. The body must
// match as exact text, including the order of JSON keys and the final line break.
void expectAnswer(const httplib::Result& res, int status, const std::string& type, const std::string& body,
                  const std::string& what = "") {
  ASSERT_TRUE(res) << what;
  EXPECT_EQ(res->status, status) << what;
  EXPECT_EQ(res->get_header_value("Content-Type"), type) << what;
  EXPECT_EQ(res->body, body) << what;
}

const std::string kOk = "{\"ok\":true}\n";

TEST(GroupRouting, PathsBelowTheGroup) {
  ServerFixture f;
  auto cli = f.client();
  // Routes match exactly: the id is case-sensitive, and /g/macro/api/datos/ with its final slash
  // is a 404 although the same path without it is an endpoint. The body is compared only for the
  // 404s, which all give the same plain text.
  struct Case {
    std::string path;
    int status;
  } cases[] = {
      {"/g/macro/", 200},         {"/g/MACRO/", 404},      {"/g/nada/", 404},      {"/g/", 404},
      {"/g/macro/api/", 404},     {"/g/macro/api", 404},   {"/g/macro/otra", 404}, {"/g/macro/api/datos/", 404},
      {"/g/macro/api/nada", 404}, {"/g/fitobentos/", 404},  // a group whose page is missing from the tree
  };
  for (const auto& c : cases) {
    auto res = cli.Get(c.path);
    ASSERT_TRUE(res) << c.path;
    EXPECT_EQ(res->status, c.status) << c.path;
    if (c.status == 404) {
      EXPECT_EQ(res->body, "404 page not found\n") << c.path;
    }
  }
  expectAnswer(cli.Get("/g/peces/api/info"), 200, kJson,
               "{\"app\":\"aquor-ictiologico\",\"archivo\":" + jsonString(f.groupFile("peces")) + ",\"carpeta\":" +
                   jsonString(f.groupDir("peces")) + ",\"version\":\"" + std::string(kVersion) + "\"}\n");
  // The folder Peces and the file stem datos-ictiologia do not follow from the id in the URL,
  // which is peces, so neither can be built from the request path.
  EXPECT_EQ(f.groupFile("peces"), below(f.dataDir, {"Peces", "datos-ictiologia.json"}));
  // Ping is posted without the trusted headers and still answers ok.
  expectAnswer(cli.Post("/g/zooplancton/api/ping", "", "text/plain"), 200, kJson, kOk);
}

TEST(GroupData, SaveIndentsKeepsTextsAndBacksUpOncePerRun) {
  ServerFixture f;
  auto cli = f.client();
  const std::string file = f.groupFile("macro");
  const std::string backup = f.dataDir + "/Macroinvertebrados/datos-macroinvertebrados.respaldo.json";
  // The file appears after the fixture is built, so the backup expected below has to come from
  // what the file holds later, not from a look taken at construction.
  spit(file, "{\"previo\": 1}");

  auto get = cli.Get("/g/macro/api/datos");
  expectAnswer(get, 200, kJson, "{\"previo\": 1}");

  const std::string body =
      R"({"z":1.50,"a":[1e3,-0,{}],"e":"caf\u00e9 <b> & \"x\"","vacio":[ ],"o":{"k":null,"t":true}})";
  expectAnswer(cli.Put("/g/macro/api/datos", kTrusted, body, "application/json"), 200, kJson, kOk);
  const std::string stored =
      "{\n"
      "  \"z\": 1.50,\n"
      "  \"a\": [\n"
      "    1e3,\n"
      "    -0,\n"
      "    {}\n"
      "  ],\n"
      "  \"e\": \"caf\\u00e9 <b> & \\\"x\\\"\",\n"
      "  \"vacio\": [],\n"
      "  \"o\": {\n"
      "    \"k\": null,\n"
      "    \"t\": true\n"
      "  }\n"
      "}";
  EXPECT_EQ(slurp(file), stored);
  // The backup has the earlier bytes as they were, without the indentation a save applies.
  EXPECT_EQ(slurp(backup), "{\"previo\": 1}");
  expectAnswer(cli.Get("/g/macro/api/datos"), 200, kJson, stored);

  // A second save of the run leaves the backup alone.
  expectAnswer(cli.Post("/g/macro/api/datos", kTrusted, "[2]", "application/json"), 200, kJson, kOk);
  EXPECT_EQ(slurp(file), "[\n  2\n]");
  EXPECT_EQ(slurp(backup), "{\"previo\": 1}");
  // No temporary file is left behind.
  for (auto& e : fs::directory_iterator(f.groupDir("macro"))) EXPECT_NE(e.path().extension(), ".tmp") << e.path();
}

TEST(GroupData, NoBackupWhenTheRunStartedWithoutData) {
  ServerFixture f;
  auto cli = f.client();
  const std::string dir = f.groupDir("fitoplancton");
  // No data file yet is not an error: the answer is 204 with neither body nor content type.
  expectAnswer(cli.Get("/g/fitoplancton/api/datos"), 204, "", "");
  // An empty file counts as no data: nothing to back up.
  spit(f.groupFile("fitobentos"), "");
  // Each group is saved twice on purpose. By the second save the file holds {"a":1}, but that came
  // from this run, so a backup made then would keep nothing older. The decision has to be settled
  // at the first save and not taken again when a non-empty file is found.
  for (const char* id : {"fitoplancton", "fitobentos"}) {
    std::string base = std::string("/g/") + id + "/api/datos";
    expectAnswer(cli.Put(base, kTrusted, "{\"a\":1}", "application/json"), 200, kJson, kOk, id);
    expectAnswer(cli.Put(base, kTrusted, "{\"a\":2}", "application/json"), 200, kJson, kOk, id);
    EXPECT_EQ(slurp(f.groupFile(id)), "{\n  \"a\": 2\n}");
  }
  EXPECT_FALSE(fs::exists(dir + "/datos-fitoplancton.respaldo.json"));
  EXPECT_FALSE(fs::exists(f.groupDir("fitobentos") + "/datos-fitobentos.respaldo.json"));
}

// A data file that is there but cannot be read answers an error in words,
// never the "no data yet" of a missing file: a page that took it for empty
// would save over it.
TEST(GroupData, UnreadableFileIsAnErrorInWordsNotNoData) {
  ServerFixture f;
  auto cli = f.client();
  const std::string file = f.groupFile("macro");
  struct Case {
    const char* what;
    std::function<bool()> make;  // false when the system cannot make it
    const char* reason;
  } cases[] = {
      {"a folder in its place", [&] { return fs::create_directories(file); }, ": es una carpeta"},
      {"a link that leads to itself",
       [&] {
         std::error_code ec;
         fs::create_symlink(file, file, ec);
         return !ec;
       },
       ": es un enlace que no lleva a ningún archivo"},
  };
  for (const auto& c : cases) {
    fs::remove_all(file);
    if (!c.make()) {
#ifdef _WIN32
      continue;  // links need a privilege on Windows, and Wine makes none
#else
      FAIL() << c.what << ": could not be made";
#endif
    }
    auto res = cli.Get("/g/macro/api/datos");
    ASSERT_TRUE(res) << c.what;
    EXPECT_EQ(res->status, 500) << c.what;
    EXPECT_EQ(res->body, file + c.reason + "\n") << c.what;
  }
  fs::remove_all(file);
  expectAnswer(cli.Get("/g/macro/api/datos"), 204, "", "");
}

TEST(GroupData, RefusedSavesLeaveFileAndBackupUntouched) {
  ServerFixture f;
  auto cli = f.client();
  const std::string file = f.groupFile("zooplancton");
  const std::string backup = f.groupDir("zooplancton") + "/datos-zooplancton.respaldo.json";
  spit(file, "{\"antes\": true}");
  expectAnswer(cli.Put("/g/zooplancton/api/datos", kTrusted, "{\"x\":1}", "application/json"), 200, kJson, kOk);
  // Both texts are read after one good save, so the backup already exists with {"antes": true} and
  // each refusal below can be checked against the pair.
  const std::string fileBefore = slurp(file), backupBefore = slurp(backup);

  // The bad bodies cover a cut object, an empty body, a second value after the first, a byte that
  // is not valid UTF-8 and a number with a leading zero. Trust fails without the headers, and also
  // when X-Aquor is present but Origin names another site. DELETE and PATCH are refused for the
  // method even with trust.
  struct Case {
    httplib::Headers headers;
    std::string method, body;
    int status;
    std::string message;
  } cases[] = {
      {kTrusted, "PUT", "{\"x\":", 400, "datos inválidos"},
      {kTrusted, "PUT", "", 400, "datos inválidos"},
      {kTrusted, "POST", "{\"x\":1} {}", 400, "datos inválidos"},
      {kTrusted, "PUT", "{\"x\":\"\xff\"}", 400, "datos inválidos"},
      {kTrusted, "PUT", "[01]", 400, "datos inválidos"},
      {{}, "PUT", "{\"x\":2}", 403, "origen no permitido"},
      {{{"X-Aquor", "1"}, {"Origin", "http://evil.example"}}, "PUT", "{\"x\":2}", 403, "origen no permitido"},
      {kTrusted, "DELETE", "", 405, "método no permitido"},
      {kTrusted, "PATCH", "{\"x\":2}", 405, "método no permitido"},
  };
  for (const auto& c : cases) {
    // The request is assembled by hand so that one loop can send any method with any body,
    // including a PATCH and a DELETE to an endpoint that takes neither.
    httplib::Request req;
    req.method = c.method;
    req.path = "/g/zooplancton/api/datos";
    req.headers = c.headers;
    req.body = c.body;
    req.set_header("Content-Type", "application/json");
    auto res = cli.send(req);
    expectAnswer(res, c.status, kText, c.message + "\n", c.method + " " + c.body);
    EXPECT_EQ(slurp(file), fileBefore) << c.body;
    EXPECT_EQ(slurp(backup), backupBefore) << c.body;
  }
}

TEST(WriteFailure, WordsNameTheFileItsFolderAndTheCause) {
  const std::string dir = joinPath(joinPath("raíz", "Aquor Vizizozori"), "Fitobentos");
  const std::string file = joinPath(dir, "datos-fitobentos.json");
  const std::string where = "No se pudo guardar datos-fitobentos.json en la carpeta " + dir + ": ";
  const std::string raw = "rename " + file + ".fc3ba9-2.tmp " + file + ": Access denied";
  struct Case {
    WriteCause cause;
    std::string words;
  } cases[] = {
      {WriteCause::denied, "el archivo está abierto en otro programa o no se puede escribir en esa carpeta"},
      {WriteCause::full, "no queda espacio en el disco"},
      {WriteCause::other, "el sistema no dejó escribir el archivo"},
  };
  for (const auto& c : cases) EXPECT_EQ(writeFailureText(failWrite(c.cause, raw), file), where + c.words);
}

// A save the system refuses: the page is told, in the program's words, which
// data file and folder, never the temporary file; the log keeps the system's
// own text.
TEST(GroupData, RefusedWriteIsToldInPlainWordsAndLoggedAsItCame) {
  ServerFixture f;
  auto cli = f.client();
  const std::string file = f.groupFile("fitobentos");
  const std::string where = "No se pudo guardar datos-fitobentos.json en la carpeta " + f.groupDir("fitobentos") + ": ";
  // A folder where the data file should be cannot be replaced by a file.
  fs::create_directories(platform::fsPath(file) / "dentro");
#ifdef _WIN32
  const std::string folderWords = "el archivo está abierto en otro programa o no se puede escribir en esa carpeta";
#else
  const std::string folderWords = "el sistema no dejó escribir el archivo";
#endif
  auto res = cli.Put("/g/fitobentos/api/datos", kTrusted, "{\"a\":1}", "application/json");
  expectAnswer(res, 500, kText, where + folderWords + "\n");
  const std::string log = slurp(f.dataDir + "/aquor.log");
  EXPECT_NE(log.find("guardar fitobentos"), std::string::npos) << log;
  EXPECT_NE(log.find(".tmp"), std::string::npos) << log;
  fs::remove_all(platform::fsPath(file));

#ifdef _WIN32
  // The data file held open by another program, as sync and antivirus
  // tools do.
  spit(file, "{\"antes\":1}");
  HANDLE held = CreateFileW(platform::fsPath(file).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  res = cli.Put("/g/fitobentos/api/datos", kTrusted, "{\"a\":2}", "application/json");
  CloseHandle(held);
  expectAnswer(res, 500, kText,
               where + "el archivo está abierto en otro programa o no se puede escribir en esa carpeta\n");
  EXPECT_EQ(slurp(file), "{\"antes\":1}");
#else
  // A folder without write permission (which does not hold for root).
  if (::geteuid() != 0) {
    fs::permissions(platform::fsPath(f.groupDir("fitobentos")), fs::perms::owner_read | fs::perms::owner_exec);
    res = cli.Put("/g/fitobentos/api/datos", kTrusted, "{\"a\":2}", "application/json");
    fs::permissions(platform::fsPath(f.groupDir("fitobentos")), fs::perms::owner_all);
    expectAnswer(res, 500, kText,
                 where + "el archivo está abierto en otro programa o no se puede escribir en esa carpeta\n");
  }
#endif
}

TEST(GroupData, StateWhoseIndentationWouldExplodeIsRefusedWithoutLoss) {
  ServerFixture f;
  spit(f.groupFile("macro"), "{\"antes\": 1}");
  // These 6000 bytes would grow to about 18 million. At two spaces a level, the opening brackets
  // take 2 x (0 + 1 + ... + 2999) = 8,997,000 spaces and the closing ones nearly as many. The byte
  // 6000 in the answer is the length of the whole text.
  const std::string deep = std::string(3000, '[') + std::string(3000, ']');
  auto res = f.client().Put("/g/macro/api/datos", kTrusted, deep, "application/json");
  ASSERT_TRUE(res);
  // The text is valid JSON: the nesting is what cannot be stored, and the
  // answer says so.
  EXPECT_EQ(res->status, 400);
  EXPECT_EQ(res->body, "datos inválidos: anidamiento demasiado profundo para guardarlo con sangría (byte 6000)\n");
  EXPECT_EQ(slurp(f.groupFile("macro")), "{\"antes\": 1}");
  for (auto& e : fs::directory_iterator(f.groupDir("macro"))) EXPECT_NE(e.path().extension(), ".tmp") << e.path();
}

// Each page sends the revision it last loaded or saved: a save over a
// revision the file no longer has is refused and writes nothing; a save
// without one is taken as before.
TEST(GroupData, SavesOverAnotherWindowsSaveAreRefused) {
  ServerFixture f;
  auto cli = f.client();
  const std::string file = f.groupFile("macro");
  const std::string backup = f.groupDir("macro") + "/datos-macroinvertebrados.respaldo.json";
  // This local name hides the revisionOf function that the next test calls on a text. It returns a
  // value, so it cannot use ASSERT and reads the response directly: a request that failed outright
  // would not be reported neatly here.
  auto revisionOf = [](const httplib::Result& res) {
    EXPECT_EQ(res->get_header_value_count("X-Aquor-Revision"), 1u);
    return res->get_header_value("X-Aquor-Revision");
  };
  // An empty revision sends no header at all, which is the save without a revision tried further
  // down. The trusted headers are copied first so that the shared constant is left alone.
  auto put = [&](const std::string& body, const std::string& revision) {
    httplib::Headers h = kTrusted;
    if (!revision.empty()) h.emplace("X-Aquor-Revision", revision);
    return cli.Put("/g/macro/api/datos", h, body, "application/json");
  };

  // Two windows open before anything is stored.
  auto empty = cli.Get("/g/macro/api/datos");
  ASSERT_EQ(empty->status, 204);
  const std::string first = revisionOf(empty);
  ASSERT_FALSE(first.empty());
  // Reading changes nothing, so both windows hold the same revision. Even the state with no file
  // has one, and it is not empty; without it two first saves could not be told apart.
  EXPECT_EQ(revisionOf(cli.Get("/g/macro/api/datos")), first);

  auto a = put("{\"ventana\":\"A\"}", first);
  expectAnswer(a, 200, kJson, kOk, "A saves first");
  const std::string afterA = revisionOf(a);
  EXPECT_NE(afterA, first);
  EXPECT_EQ(revisionOf(cli.Get("/g/macro/api/datos")), afterA);

  // Window B still holds the revision of the empty start.
  expectAnswer(put("{\"ventana\":\"B\"}", first), 409, kText, "los datos cambiaron en otra ventana\n", "B is stale");
  EXPECT_EQ(slurp(file), "{\n  \"ventana\": \"A\"\n}");
  // The refused save left no backup either, and A's own save had nothing earlier to keep.
  EXPECT_FALSE(fs::exists(backup));

  // A goes on saving over its own revisions.
  auto a2 = put("{\"ventana\":\"A\",\"n\":2}", afterA);
  expectAnswer(a2, 200, kJson, kOk, "A again");
  // B reloads, takes the current revision and saves; then A's is stale.
  const std::string loadedByB = revisionOf(cli.Get("/g/macro/api/datos"));
  // The revision returned by a save and the one returned by a later read are the same, so a page
  // can go on saving without loading again.
  EXPECT_EQ(loadedByB, revisionOf(a2));
  expectAnswer(put("{\"ventana\":\"B\"}", loadedByB), 200, kJson, kOk, "B after reloading");
  expectAnswer(put("{\"ventana\":\"A\",\"n\":3}", revisionOf(a2)), 409, kText, "los datos cambiaron en otra ventana\n",
               "A is stale now");
  EXPECT_EQ(slurp(file), "{\n  \"ventana\": \"B\"\n}");

  // Without the header a save is taken as it always was.
  expectAnswer(put("{\"sin\":\"revisión\"}", ""), 200, kJson, kOk, "no header");
  EXPECT_EQ(slurp(file), "{\n  \"sin\": \"revisión\"\n}");

  // The file changed by someone else since the program last wrote it.
  const std::string before = revisionOf(cli.Get("/g/macro/api/datos"));
  // The pause gives the hand edit a modification time apart from the server's last write, even
  // where file times are coarse.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  spit(file, "{\"editado\": \"a mano\"}");
  expectAnswer(put("{\"x\":1}", before), 409, kText, "los datos cambiaron en otra ventana\n", "edited on disk");
  EXPECT_EQ(slurp(file), "{\"editado\": \"a mano\"}");
}

// The revision is the content's, not the run's: a page that loaded from an
// earlier run saves into the next one without a conflict.
TEST(GroupData, RevisionOutlivesTheRun) {
  TempDir dir;
  const std::string dataDir = dir.str();
  const GroupInfo& info = kGroups[0];
  std::string revision;
  {
    // The inner block ends the first Group before the next one is made, so nothing held in memory
    // can carry the revision over. No server is involved, and the test creates the folder itself
    // before saving.
    Group g(info, dataDir);
    fs::create_directories(g.dir());
    auto saved = g.save("{\"corrida\":1}");
    ASSERT_TRUE(saved) << saved.error().text;
    revision = *saved;
    // The revision is that of the stored, indented text and not of the JSON that was passed in, so
    // another run can work it out from the file alone.
    EXPECT_EQ(revision, revisionOf(slurp(g.file())));
  }
  Group next(info, dataDir);
  EXPECT_TRUE(next.save("{\"corrida\":2}", std::optional<std::string_view>(revision)));
  // The same revision worked one line earlier. That save changed the file, so it is now out of
  // date and the result carries a conflict instead of a new revision.
  auto stale = next.save("{\"corrida\":3}", std::optional<std::string_view>(revision));
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error().kind, ErrorKind::conflict);
  EXPECT_EQ(slurp(next.file()), "{\n  \"corrida\": 2\n}");
}

// The backup is a new file renamed over the old one, never the old one
// rewritten in place: a crash in the middle leaves the earlier backup whole.
TEST(GroupData, BackupIsReplacedWholeAndLinksAreLeftAlone) {
  ServerFixture f;
  auto cli = f.client();
  const std::string dir = f.groupDir("macro");
  const std::string backup = dir + "/datos-macroinvertebrados.respaldo.json";
  spit(f.groupFile("macro"), "{\"nuevo\": 1}");
  spit(backup, "{\"respaldo\": \"viejo\"}");
  // A second name for the old backup's bytes: writing the backup in place
  // would change them too.
  fs::create_hard_link(backup, f.dir.path() / "otro-nombre.json");
  expectAnswer(cli.Put("/g/macro/api/datos", kTrusted, "{\"x\":1}", "application/json"), 200, kJson, kOk);
  EXPECT_EQ(slurp(backup), "{\"nuevo\": 1}");
  EXPECT_EQ(slurp(f.dir.path() / "otro-nombre.json"), "{\"respaldo\": \"viejo\"}");
  for (auto& e : fs::directory_iterator(dir)) EXPECT_NE(e.path().extension(), ".tmp") << e.path();

  // A link planted at the backup's name of another group: the save goes on,
  // the link and what it points to stay as they were.
  const std::string target = (f.dir.path() / "ajeno.txt").string();
  spit(target, "no tocar");
  const std::string zooBackup = below(f.groupDir("zooplancton"), {"datos-zooplancton.respaldo.json"});
  if (symlinkMade(target, zooBackup)) {
    spit(f.groupFile("zooplancton"), "{\"antes\": 1}");
    expectAnswer(cli.Put("/g/zooplancton/api/datos", kTrusted, "{\"despues\":1}", "application/json"), 200, kJson, kOk);
    EXPECT_EQ(slurp(f.groupFile("zooplancton")), "{\n  \"despues\": 1\n}");
    EXPECT_TRUE(fs::is_symlink(zooBackup));
    EXPECT_EQ(fs::read_symlink(zooBackup), target);
    EXPECT_EQ(slurp(target), "no tocar");
    EXPECT_NE(slurp(f.dataDir + "/aquor.log").find("respaldo no escrito: " + zooBackup + " no es un archivo común"),
              std::string::npos);
  }

  // Temporary names that are taken (left over, or planted as links) are
  // never written through.
  const std::string phyto = f.groupFile("fitoplancton");
  std::vector<std::string> leftOver;
  for (int n = 1; n <= 3; ++n)
    for (const char* hex : {"0", "1", "a"}) {
      const std::string taken = phyto + "." + hex + "-" + std::to_string(n) + ".tmp";
      if (symlinkMade(target, taken)) continue;
      spit(taken, "dejado");
      leftOver.push_back(taken);
    }
  for (int i = 0; i < 5; ++i)
    expectAnswer(cli.Put("/g/fitoplancton/api/datos", kTrusted, "[" + std::to_string(i) + "]", "application/json"), 200,
                 kJson, kOk);
  EXPECT_EQ(slurp(target), "no tocar");
  for (const auto& taken : leftOver) EXPECT_EQ(slurp(taken), "dejado") << taken;
}

TEST(GroupData, BodyLimits) {
  ServerFixture f;
  auto cli = f.client();
  // A state longer than 64 MiB is cut there, so it is no longer JSON.
  std::string big = "[\"" + std::string(64 * 1024 * 1024, 'a') + "\"]";
  expectAnswer(cli.Put("/g/macro/api/datos", kTrusted, big, "application/json"), 400, kText, "datos inválidos\n");
  EXPECT_FALSE(fs::exists(f.groupFile("macro")));
  // Just under the limit is stored whole.
  std::string fits = "[\"" + std::string(64 * 1024 * 1024 - 4, 'b') + "\"]";
  expectAnswer(cli.Put("/g/macro/api/datos", kTrusted, fits, "application/json"), 200, kJson, kOk);
  // The body is 67,108,860 letters plus 4 bytes of quotes and brackets, 64 MiB in all. The stored
  // file is 4 bytes longer, so the limit applies to what arrives and not to what is written.
  EXPECT_EQ(fs::file_size(f.groupFile("macro")), fits.size() + 4);  // "\n  " and "\n"
}

TEST(GroupExport, NamesNeverReplaceAWorkbook) {
  ServerFixture f;
  auto cli = f.client();
  const std::string dir = f.groupDir("macro");
  expectAnswer(cli.Get("/g/macro/api/exportar", kTrusted), 403, kText, "no permitido\n");
  expectAnswer(cli.Post("/g/macro/api/exportar?nombre=x", "PK", "application/octet-stream"), 403, kText,
               "no permitido\n");
  expectAnswer(cli.Post("/g/macro/api/exportar?nombre=x", kTrusted, "", "application/octet-stream"), 400, kText,
               "no llegó el archivo\n");

  // The query is passed with its question mark, so "" stands for a request that has no nombre at
  // all.
  auto exportAs = [&](const std::string& query, const std::string& bytes) {
    return cli.Post("/g/macro/api/exportar" + query, kTrusted, bytes, "application/octet-stream");
  };
  auto answer = [&](const std::string& name) {
    return "{\"carpeta\":" + jsonString(dir) + ",\"nombre\":\"" + name + "\",\"ok\":true}\n";
  };
  // The name decodes to "Informe río: marzo/abril". The colon and the space after it end up as one
  // space and the slash as another. Sending the same name again must give (2) and leave the first
  // workbook as it was.
  expectAnswer(exportAs("?nombre=Informe%20r%C3%ADo:%20marzo/abril", "uno"), 200, kJson,
               answer("Informe río marzo abril.xlsx"));
  expectAnswer(exportAs("?nombre=Informe%20r%C3%ADo:%20marzo/abril", "dos"), 200, kJson,
               answer("Informe río marzo abril (2).xlsx"));
  // The name decodes to //::, which leaves nothing usable, so the group's default name is taken.
  // The next request has no name, falls back to the same default and therefore gets (2).
  expectAnswer(exportAs("?nombre=%2F%2F%3A%3A", "tres"), 200, kJson, answer("Aquor Macroinvertebrados.xlsx"));
  expectAnswer(exportAs("", "cuatro"), 200, kJson, answer("Aquor Macroinvertebrados (2).xlsx"));
  EXPECT_EQ(slurp(dir + "/Informe río marzo abril.xlsx"), "uno");
  EXPECT_EQ(slurp(dir + "/Informe río marzo abril (2).xlsx"), "dos");
  EXPECT_EQ(slurp(dir + "/Aquor Macroinvertebrados (2).xlsx"), "cuatro");

  // When every numbered name is taken the export is refused and nothing is replaced.
  spit(dir + "/lleno.xlsx", "0");
  // With the plain name and (2) to (199), all 199 candidates exist. The export then answers 409
  // instead of going on to (200), and the last workbook keeps its content.
  for (int n = 2; n <= 199; ++n) spit(dir + "/lleno (" + std::to_string(n) + ").xlsx", std::to_string(n));
  auto full = exportAs("?nombre=lleno", "nuevo");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->status, 409);
  EXPECT_NE(full->body.find("lleno"), std::string::npos);
  EXPECT_EQ(slurp(dir + "/lleno (199).xlsx"), "199");
  EXPECT_FALSE(fs::exists(dir + "/lleno (200).xlsx"));
}

TEST(GroupExport, ChartsAndTablesAreStoredUnderTheirOwnEnding) {
  ServerFixture f;
  auto cli = f.client();
  const std::string dir = f.groupDir("macro");
  auto exportAs = [&](const std::string& query, const std::string& bytes) {
    return cli.Post("/g/macro/api/exportar" + query, kTrusted, bytes, "application/octet-stream");
  };
  auto answer = [&](const std::string& name) {
    return "{\"carpeta\":" + jsonString(dir) + ",\"nombre\":\"" + name + "\",\"ok\":true}\n";
  };
  expectAnswer(exportAs("?nombre=Riqueza&tipo=svg", "<svg/>"), 200, kJson, answer("Riqueza.svg"));
  expectAnswer(exportAs("?nombre=Riqueza&tipo=png", "png"), 200, kJson, answer("Riqueza.png"));
  expectAnswer(exportAs("?nombre=Riqueza&tipo=png", "png 2"), 200, kJson, answer("Riqueza (2).png"));
  expectAnswer(exportAs("?nombre=Riqueza&tipo=csv", "a;b"), 200, kJson, answer("Riqueza.csv"));
  // A workbook of the same stem is not taken by the other kinds.
  expectAnswer(exportAs("?nombre=Riqueza&tipo=xlsx", "PK"), 200, kJson, answer("Riqueza.xlsx"));
  EXPECT_EQ(slurp(dir + "/Riqueza (2).png"), "png 2");
  EXPECT_EQ(slurp(dir + "/Riqueza.csv"), "a;b");
  // Only those kinds: no other ending can be written into the folder.
  for (const char* bad : {"exe", "json", "SVG", "svg.exe", "xlsx%00"}) {
    expectAnswer(exportAs(std::string("?nombre=x&tipo=") + bad, "x"), 400, kText, "tipo de archivo desconocido\n", bad);
  }
  EXPECT_FALSE(fs::exists(dir + "/x.exe"));
  EXPECT_FALSE(fs::exists(dir + "/x.json"));
}

TEST(GroupExport, DataFingerprintIsTheFilesOwnSha256) {
  ServerFixture f;
  auto cli = f.client();
  expectAnswer(cli.Get("/g/zooplancton/api/huella"), 204, "", "");
  expectAnswer(cli.Put("/g/zooplancton/api/datos", kTrusted, R"({"sites":[]})", "application/json"), 200, kJson, kOk);
  const std::string bytes = slurp(f.groupFile("zooplancton"));
  // SHA-256 of the stored (re-indented) bytes, worked out with sha256sum.
  ASSERT_EQ(bytes, "{\n  \"sites\": []\n}");
  expectAnswer(cli.Get("/g/zooplancton/api/huella"), 200, kJson,
               "{\"archivo\":\"datos-zooplancton.json\",\"bytes\":" + std::to_string(bytes.size()) +
                   ",\"sha256\":\"799fa383a3cd2da9ae8224a6c7c5c06b5ff7cf07067266f82a0d3421a2b1ce83\"}\n");
  expectAnswer(cli.Post("/g/zooplancton/api/huella", kTrusted, "", "text/plain"), 405, kText, "método no permitido\n");
}

TEST(GroupExport, SimultaneousExportsOfOneNameKeepEveryWorkbook) {
  ServerFixture f;
  const int n = 8;
  std::vector<std::thread> threads;
  std::vector<std::string> names(n);
  for (int i = 0; i < n; ++i) {
    // The index is captured by value because the loop variable goes on changing. Each thread has
    // its own client and writes only its own element of names, which is read after the joins, so
    // no lock is needed.
    threads.emplace_back([&, i] {
      auto cli = f.client();
      auto res = cli.Post("/g/peces/api/exportar?nombre=campa%C3%B1a", kTrusted, "libro " + std::to_string(i),
                          "application/octet-stream");
      if (res && res->status == 200) {
        // The marker "nombre":" is 10 characters long, so the name starts at + 10 and runs to the
        // next quote.
        auto at = res->body.find("\"nombre\":\"");
        names[i] = res->body.substr(at + 10, res->body.find('"', at + 10) - at - 10);
      }
    });
  }
  for (auto& t : threads) t.join();
  std::set<std::string> distinct(names.begin(), names.end());
  EXPECT_EQ(distinct.size(), static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    // A single failed export leaves one empty name, and seven names plus "" still make eight
    // distinct entries, so the count above would not notice it. Reading each file back then shows
    // that no export wrote over another.
    ASSERT_FALSE(names[i].empty());
    EXPECT_EQ(slurp(f.groupDir("peces") + "/" + names[i]), "libro " + std::to_string(i));
  }
}

// Bodies arriving together hold no more memory in all than the budget: the
// ones that do not fit wait their turn, and every one is stored.
TEST(GroupExport, ConcurrentLargeBodiesStayWithinTheMemoryBudget) {
  HttpLimits limits;
  limits.bodyMemory = std::size_t{64} << 20;
  ServerFixture f(ServerFixture::defaultTree(), {"http://127.0.0.1:9", std::chrono::milliseconds(500)}, limits);
  constexpr int kBodies = 8;
  const std::string book(std::size_t{32} << 20, 'x');  // 8 of these would be 256 MiB
  PeakMemory peak;
  const auto base = peak.bytes();
  std::vector<std::string> answers(kBodies);
  std::vector<std::thread> senders;
  for (int i = 0; i < kBodies; ++i)
    senders.emplace_back([&, i] {
      // The one copy of the workbook serves every sender.
      RawConnection c(f.port);
      c.send("POST /g/peces/api/exportar?nombre=libro" + std::to_string(i) +
             " HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Aquor: 1\r\nConnection: close\r\nContent-Length: " +
             std::to_string(book.size()) + "\r\n\r\n");
      c.send(book);
      answers[i] = c.readAll();
    });
  for (auto& t : senders) t.join();
  for (int i = 0; i < kBodies; ++i) {
    EXPECT_EQ(answers[i].rfind("HTTP/1.1 200 ", 0), 0u) << i << ": " << answers[i].substr(0, 200);
    EXPECT_EQ(fs::file_size(platform::fsPath(f.groupDir("peces")) / ("libro" + std::to_string(i) + ".xlsx")),
              book.size());
  }
  // The budget and a little more (buffers, threads); all eight at once
  // would be 256 MiB.
  if (base && peak.bytes()) {
    EXPECT_LT(*peak.bytes() - *base, std::size_t{96} << 20);
  }
}

TEST(GroupExport, OversizedWorkbookIsRefusedAndNotStored) {
  ServerFixture f;
  // One byte over, and far over: the page's browser sends the whole body
  // before it reads the answer, and must get the answer, not a reset.
  for (std::size_t over : {std::size_t{1}, std::size_t{48} << 20}) {
    SCOPED_TRACE(over);
    std::string big(256 * 1024 * 1024 + over, 'x');
    // The whole body crosses before the answer: on a loaded machine that takes
    // longer than the usual client's 30 s.
    auto cli = f.client();
    cli.set_read_timeout(180, 0);
    cli.set_write_timeout(180, 0);
    auto res = cli.Post("/g/macro/api/exportar?nombre=grande", kTrusted, big, "application/octet-stream");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 413);
    EXPECT_EQ(res->get_header_value("Content-Type"), kText);
    EXPECT_FALSE(fs::exists(f.groupDir("macro") + "/grande.xlsx"));
  }
}

TEST(GroupReference, StoreReadAndDelete) {
  ServerFixture f;
  auto cli = f.client();
  expectAnswer(cli.Get("/g/fitoplancton/api/referencia"), 403, kText, "origen no permitido\n");
  expectAnswer(cli.Delete("/g/fitoplancton/api/referencia"), 403, kText, "origen no permitido\n");
  expectAnswer(cli.Delete("/g/fitoplancton/api/referencia", kTrusted), 405, kText, "método no permitido\n");
  expectAnswer(cli.Get("/g/fitoplancton/api/referencia", kTrusted), 200, kJson, "{\"dic\":null,\"ibd\":null}\n");
  expectAnswer(cli.Put("/g/fitoplancton/api/referencia?tipo=otro", kTrusted, "{}", "application/json"), 400, kText,
               "tipo de referencia desconocido\n");
  expectAnswer(cli.Put("/g/fitoplancton/api/referencia?tipo=dic", kTrusted, "{", "application/json"), 400, kText,
               "referencia inválida\n");

  const std::string dic = "{\n  \"b\": 1.50, \"a\": [1e3, \"<x&y>\"]\n}\n";
  expectAnswer(cli.Put("/g/fitoplancton/api/referencia?tipo=dic", kTrusted, dic, "application/json"), 200, kJson, kOk);
  // The file lies in the data folder and not in the group's, so all groups share it: it is stored
  // through fitoplancton here and read through macro below.
  EXPECT_EQ(slurp(f.dataDir + "/referencia-omnidia.json"), dic);  // stored unchanged
  spit(f.dataDir + "/referencia-ibd.json", "{roto");
  // The answer drops the blanks and escapes <, > and & but keeps the spelling of 1.50 and 1e3. The
  // broken ibd file reads as null and does not spoil the answer for dic.
  expectAnswer(cli.Get("/g/macro/api/referencia", kTrusted), 200, kJson,
               "{\"dic\":{\"b\":1.50,\"a\":[1e3,\"\\u003cx\\u0026y\\u003e\"]},\"ibd\":null}\n");

  // A body of null, with or without blanks around it, deletes the reference. The first one removes
  // the unreadable file, and those after it find no file and still answer ok.
  for (const char* body : {"null", "  null\n", "null"}) {  // the last one: nothing left to delete
    expectAnswer(cli.Post("/g/macro/api/referencia?tipo=ibd", kTrusted, body, "application/json"), 200, kJson, kOk);
    EXPECT_FALSE(fs::exists(f.dataDir + "/referencia-ibd.json"));
  }
  expectAnswer(cli.Put("/g/macro/api/referencia?tipo=dic", kTrusted, "null", "application/json"), 200, kJson, kOk);
  expectAnswer(cli.Get("/g/macro/api/referencia", kTrusted), 200, kJson, "{\"dic\":null,\"ibd\":null}\n");
}

TEST(GroupDesktop, OpenFolderAndExportedWorkbook) {
  ServerFixture f;
  auto cli = f.client();
  const std::string dir = f.groupDir("fitobentos");
  expectAnswer(cli.Get("/g/fitobentos/api/abrir-carpeta", kTrusted), 403, kText, "no permitido\n");
  expectAnswer(cli.Post("/g/fitobentos/api/abrir-carpeta", kTrusted, "", "text/plain"), 200, kJson, kOk);
  expectAnswer(cli.Get("/g/fitobentos/api/abrir-exportacion", kTrusted), 403, kText, "no permitido\n");
  expectAnswer(cli.Post("/g/fitobentos/api/abrir-exportacion", R"({"nombre":"a","modo":"abrir"})", "application/json"),
               403, kText, "no permitido\n");

  struct Case {
    std::string body;
    std::string opened;  // "" = refused with 400
  } cases[] = {
      {R"({"nombre":"Informe.xlsx","modo":"abrir"})", "archivo " + below(dir, {"Informe.xlsx"})},
      {R"({"NOMBRE":"Informe","Modo":"abrir"})", "archivo " + below(dir, {"Informe.xlsx"})},
      {R"({"nombre":"../../secreto.xlsx","modo":"abrir"})", "archivo " + below(dir, {"secreto.xlsx"})},
      {R"({"nombre":"Informe.xlsx","modo":"carpeta"})", "carpeta " + dir},
      {R"({"nombre":"Informe.xlsx"})", "carpeta " + dir},
      {R"({"modo":"abrir","nombre":"a.xlsx","x":)", "archivo " + below(dir, {"a.xlsx"})},  // cut: what was read counts
      {R"({"nombre":".xlsx","modo":"abrir"})", "archivo " + below(dir, {"xlsx.xlsx"})},    // nothing before the ending
      {R"({"nombre":"Riqueza.svg","modo":"abrir"})", "archivo " + below(dir, {"Riqueza.svg"})},
      {R"({"nombre":"Riqueza (2).png","modo":"abrir"})", "archivo " + below(dir, {"Riqueza (2).png"})},
      {R"({"nombre":"Alfa.csv","modo":"abrir"})", "archivo " + below(dir, {"Alfa.csv"})},
      {R"({"nombre":"Alfa.exe","modo":"abrir"})", "archivo " + below(dir, {"Alfa.exe.xlsx"})},
      {R"({"nombre":"///","modo":"abrir"})", ""},
      {"no es json", ""},
  };
  for (const auto& c : cases) {
    f.opened.clear();
    auto res = cli.Post("/g/fitobentos/api/abrir-exportacion", kTrusted, c.body, "application/json");
    if (c.opened.empty()) {
      expectAnswer(res, 400, kText, "nombre inválido\n", c.body);
      EXPECT_TRUE(f.openedNow().empty()) << c.body;
    } else {
      expectAnswer(res, 200, kJson, kOk, c.body);
      EXPECT_EQ(f.openedNow(), std::vector<std::string>{c.opened}) << c.body;
    }
  }
}

}  // namespace
}  // namespace aquor::test

namespace aquor::test {
namespace {

TEST(GroupKeepAside, EarlierContentGoesToAFileOfItsOwn) {
  ServerFixture f;
  auto cli = f.client();
  const std::string dir = f.groupDir("macro");
  expectAnswer(cli.Get("/g/macro/api/conservar", kTrusted), 403, kText, "no permitido\n");
  expectAnswer(cli.Post("/g/macro/api/conservar", "{}", "application/json"), 403, kText, "no permitido\n");
  expectAnswer(cli.Post("/g/macro/api/conservar", kTrusted, "", "application/json"), 400, kText,
               "no llegó el contenido\n");
  auto answer = [&](const std::string& name) {
    return "{\"carpeta\":" + jsonString(dir) + ",\"nombre\":\"" + name + "\",\"ok\":true}\n";
  };
  // Whatever the file held is kept byte for byte, JSON or not.
  expectAnswer(cli.Post("/g/macro/api/conservar", kTrusted, "{\"sites\": [1.50]}", "application/json"), 200, kJson,
               answer("datos-macroinvertebrados.anterior.json"));
  expectAnswer(cli.Post("/g/macro/api/conservar", kTrusted, "no es json", "application/json"), 200, kJson,
               answer("datos-macroinvertebrados.anterior (2).json"));
  EXPECT_EQ(slurp(dir + "/datos-macroinvertebrados.anterior.json"), "{\"sites\": [1.50]}");
  EXPECT_EQ(slurp(dir + "/datos-macroinvertebrados.anterior (2).json"), "no es json");
  // A content kept once is not kept again: every visit of an unreadable file
  // names the same copy.
  for (int visit = 0; visit < 3; ++visit) {
    expectAnswer(cli.Post("/g/macro/api/conservar", kTrusted, "no es json", "application/json"), 200, kJson,
                 answer("datos-macroinvertebrados.anterior (2).json"));
    expectAnswer(cli.Post("/g/macro/api/conservar", kTrusted, "{\"sites\": [1.50]}", "application/json"), 200, kJson,
                 answer("datos-macroinvertebrados.anterior.json"));
  }
  expectAnswer(cli.Post("/g/macro/api/conservar", kTrusted, "no es json!", "application/json"), 200, kJson,
               answer("datos-macroinvertebrados.anterior (3).json"));
  std::size_t copies = 0;
  for (auto& e : fs::directory_iterator(dir))
    copies += e.path().filename().string().find(".anterior") != std::string::npos;
  EXPECT_EQ(copies, 3u);
  // Saves of the data file and its backup never touch the kept copies.
  spit(f.groupFile("macro"), "{\"viejo\":1}");
  expectAnswer(cli.Put("/g/macro/api/datos", kTrusted, "{\"nuevo\":1}", "application/json"), 200, kJson, kOk);
  expectAnswer(cli.Put("/g/macro/api/datos", kTrusted, "{\"nuevo\":2}", "application/json"), 200, kJson, kOk);
  EXPECT_EQ(slurp(dir + "/datos-macroinvertebrados.anterior.json"), "{\"sites\": [1.50]}");
  expectAnswer(cli.Post("/g/peces/api/conservar", kTrusted, "x", "text/plain"), 200, kJson,
               "{\"carpeta\":" + jsonString(f.groupDir("peces")) +
                   ",\"nombre\":\"datos-ictiologia.anterior.json\",\"ok\":true}\n");
}

}  // namespace
}  // namespace aquor::test
