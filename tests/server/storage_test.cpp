// Stored files: safe names, atomic writes, the legacy copy, the Documents folder.
#include <gtest/gtest.h>

#include <thread>

#include "platform.h"
#include "storage.h"
#include "testutil.h"

namespace aquor::test {
namespace {

// Checks file-name cleaning, atomic writes, the import of earlier data, folder and browser lookup,
// and the clearing of leftover temporary files. The tests that touch the disk seed real files in a
// temporary folder with spit, call a storage or platform function, then read the folder back with
// slurp or a directory walk, so that both the answer and what stays on disk are compared. The
// platform tests pass their own Env instead of changing the process environment. No state passes
// from one test to another, so they can run in any order.
TEST(SafeName, Table) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"Río:Paraná/2024 .xlsx.. ", "Río Paraná 2024 .xlsx"},
      {"Informe   final", "Informe final"},
      {"..a..", "a"},
      {" . . ", ""},
      {"***", ""},
      {"<>:\"/\\|?*", ""},
      {"Año_2024 (v2)-final", "Año_2024 (v2)-final"},
      {"tab\tname\nline", "tab name line"},
      {"水质报告 ٣", "水质报告 ٣"},
      {"a\xff\xfe b", "a b"},
      {"\xc3", ""},
      {"a\xc2\xa0"
       "b",
       "a b"},  // a no-break space is not a blank
      {std::string(130, 'a'), std::string(120, 'a')},
      {std::string(119, 'a') + "é", std::string(119, 'a')},  // never half a character
      {std::string(118, 'a') + "水", std::string(118, 'a')},
      {std::string(119, 'a') + " bcd", std::string(119, 'a')},  // trailing blank after the cut
      {std::string(117, 'a') + "水b", std::string(117, 'a') + "水"},
  };
  // The limit counts bytes, not characters: 119 letters plus the two-byte é make 121, so the whole
  // é goes and 119 remain. With 117 letters the three-byte 水 ends exactly at 120, and just the b
  // is cut.
  for (const auto& c : cases) EXPECT_EQ(safeName(c.in), c.out) << c.in;
}

TEST(WriteAtomic, ReplacesAndLeavesNoTemporaryFile) {
  TempDir dir;
  std::string path = dir.str() + "/f.json";
  spit(path, "viejo");
  EXPECT_TRUE(writeAtomic(path, "nuevo"));
  EXPECT_EQ(slurp(path), "nuevo");
  // Neither parent folder exists. The write has to fail instead of creating them, and its text
  // names the path.
  auto err = writeAtomic(dir.str() + "/no/existe/f.json", "x");
  ASSERT_FALSE(err);
  EXPECT_EQ(err.error().kind, ErrorKind::io);
  EXPECT_NE(err.error().text.find("no/existe"), std::string::npos) << err.error().text;
  // The walk is recursive and counts folders too, so a "no" folder created by the failed write
  // would raise the count above the single f.json.
  std::size_t files = 0;
  for (auto& e : fs::recursive_directory_iterator(dir.path())) {
    EXPECT_NE(e.path().extension(), ".tmp") << e.path();
    ++files;
  }
  EXPECT_EQ(files, 1u);
}

TEST(WriteAtomic, ConcurrentWritersNeverMixTheirBytes) {
  TempDir dir;
  std::string path = dir.str() + "/idioma.txt";
  std::vector<std::thread> threads;
  std::vector<std::string> contents;
  // Each content has its own letter and its own length, 200000 to 200005 bytes, so a mixed or
  // shortened file equals none of the six.
  for (int i = 0; i < 6; ++i) contents.push_back(std::string(200000 + i, static_cast<char>('a' + i)));
  for (int round = 0; round < 5; ++round) {
    // The index is captured by value because the loop goes on changing it; the rest may go by
    // reference since the threads are joined within the round.
    for (int i = 0; i < 6; ++i) threads.emplace_back([&, i] { EXPECT_TRUE(writeAtomic(path, contents[i])); });
    for (auto& t : threads) t.join();
    threads.clear();
    std::string now = slurp(path);
    // Which writer comes last is left open: any of the six contents is right, provided it is
    // whole.
    EXPECT_NE(std::find(contents.begin(), contents.end(), now), contents.end()) << now.size();
  }
  for (auto& e : fs::directory_iterator(dir.path())) EXPECT_EQ(e.path().filename(), "idioma.txt");
}

TEST(WriteAtomicNew, NeverReplaces) {
  TempDir dir;
  std::string path = dir.str() + "/libro.xlsx";
  EXPECT_TRUE(writeAtomicNew(path, "uno"));
  auto again = writeAtomicNew(path, "dos");
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().kind, ErrorKind::exists);
  EXPECT_EQ(slurp(path), "uno");
  // The refused write must also clear away its own temporary file.
  for (auto& e : fs::directory_iterator(dir.path())) EXPECT_EQ(e.path().filename(), "libro.xlsx");
}

TEST(ImportLegacy, CopiesOnceOnlyValidNonEmptyFiles) {
  struct Case {
    const char* name;
    // nullopt means that no file is made, while an empty string makes a file of zero bytes; the
    // "missing" and "empty" rows differ in just this.
    std::optional<std::string> legacy;   // the earlier edition's file
    std::optional<std::string> current;  // the group's data file before
    std::optional<std::string> after;    // the group's data file after
    bool logged;
  } cases[] = {
      {"copied", "{\"sites\": [1.50]}", std::nullopt, "{\"sites\": [1.50]}", true},
      {"already has data", "{\"a\":1}", "{\"b\":2}", "{\"b\":2}", false},
      {"missing", std::nullopt, std::nullopt, std::nullopt, false},
      {"empty", "", std::nullopt, std::nullopt, false},
      {"invalid", "{\"a\":", std::nullopt, std::nullopt, false},
  };
  for (const auto& c : cases) {
    TempDir docs;
    std::string dataDir = docs.str() + "/Aquor Vizizozori";
    Group g(kGroups[0], dataDir);
    fs::create_directories(g.dir());
    // Built with the system's separator because the same text is searched for in the log below.
    std::string source = below(docs.str(), {"Aquor Macroinvertebrados", "datos-macroinvertebrados.json"});
    if (c.legacy) spit(source, *c.legacy);
    if (c.current) spit(g.file(), *c.current);
    Log log;
    log.openFile(dataDir + "/aquor.log");
    importLegacy(docs.str(), g, log);
    // Closed before the log is read back, so that lines still held in a buffer are in the file.
    log.closeFile();
    // The "copied" row expects 1.50 with its final zero, which shows that the bytes are copied and
    // not parsed and written anew.
    if (c.after)
      EXPECT_EQ(slurp(g.file()), *c.after) << c.name;
    else
      EXPECT_FALSE(fs::exists(g.file())) << c.name;
    std::string logText = slurp(dataDir + "/aquor.log");
    EXPECT_EQ(logText.find("datos importados de " + source) != std::string::npos, c.logged) << c.name << logText;
  }
  // A group without an earlier edition copies nothing.
  TempDir docs;
  Group fito(kGroups[1], docs.str() + "/Aquor Vizizozori");
  fs::create_directories(fito.dir());
  // The doubled slash counts as one, so this file lies directly in the documents folder. Its valid
  // JSON must still not be taken.
  spit(docs.str() + "//datos-fitoplancton.json", "{}");
  Log log;
  importLegacy(docs.str(), fito, log);
  EXPECT_FALSE(fs::exists(fito.file()));
}

// The Linux places; the Windows ones are tried in windows_test.cpp.
#ifndef _WIN32
TEST(Platform, DocumentsFolder) {
  TempDir home;
  platform::Env env;
  env.vars["HOME"] = home.str();
  EXPECT_EQ(platform::documentsDir(env), home.str() + "/Documents");
  spit(home.path() / ".config/user-dirs.dirs",
       "# comment\nXDG_DESKTOP_DIR=\"$HOME/Escritorio\"\nXDG_DOCUMENTS_DIR=\"$HOME/Documentos\"\n");
  EXPECT_EQ(platform::documentsDir(env), home.str() + "/Documentos");
  // An absolute path is used as it stands, less its final slash.
  spit(home.path() / ".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"/datos/docs/\"\n");
  EXPECT_EQ(platform::documentsDir(env), "/datos/docs");
  spit(home.path() / ".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/\"\n");  // switched off
  EXPECT_EQ(platform::documentsDir(env), home.str() + "/Documents");
  // The file under .config still holds the switched-off entry, which would give Documents; getting
  // Documenti proves that XDG_CONFIG_HOME is preferred.
  env.vars["XDG_CONFIG_HOME"] = home.str() + "/otra";
  spit(home.path() / "otra/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Documenti\"\n");
  EXPECT_EQ(platform::documentsDir(env), home.str() + "/Documenti");

  EXPECT_EQ(platform::windowProfileDir(env), home.str() + "/.local/share/Aquor Vizizozori/ventana");
  env.vars["XDG_DATA_HOME"] = "/x/datos";
  EXPECT_EQ(platform::windowProfileDir(env), "/x/datos/Aquor Vizizozori/ventana");
}

TEST(Platform, BrowsersFoundOnPath) {
  TempDir bin1, bin2;
  auto exe = [](const fs::path& p) {
    // A file from spit has no execute permission, so it is granted separately.
    spit(p, "#!/bin/sh\n");
    fs::permissions(p, fs::perms::owner_all);
  };
  exe(bin1.path() / "google-chrome");
  exe(bin2.path() / "chromium");
  spit(bin2.path() / "microsoft-edge", "not executable");
  platform::Env env;
  env.vars["PATH"] = bin1.str() + ":" + bin2.str();
  // chromium comes first although its folder is second in PATH: the order follows the browsers,
  // not the folders. microsoft-edge is left out for want of execute permission.
  EXPECT_EQ(platform::browserCandidates(env),
            (std::vector<std::string>{bin2.str() + "/chromium", bin1.str() + "/google-chrome"}));
  env.vars["PATH"] = "";
  EXPECT_TRUE(platform::browserCandidates(env).empty());
}

#endif

}  // namespace
}  // namespace aquor::test

namespace aquor::test {
namespace {

TEST(Temporaries, OnlyThisProgramsNamesAreTaken) {
  struct Case {
    const char* name;
    bool ours;
  } cases[] = {
      {"datos-macroinvertebrados.json.3fa9c1-12.tmp", true},
      {"idioma.txt.0-1.tmp", true},
      {"Informe (2).xlsx.abcdef-7.tmp", true},
      {"datos.json.abcdefa-7.tmp", false},  // a token has at most six digits
      {"datos.json.ABCDEF-7.tmp", false},
      {"datos.json.3fa9c1-.tmp", false},
      {"datos.json.3fa9c1-x.tmp", false},
      {"datos.json-7.tmp", false},
      {".3fa9c1-7.tmp", false},
      {"notas.tmp", false},
      {"datos.json.3fa9c1-12.tmp.bak", false},
  };
  // The accepted form is a non-empty base name, a dot, up to six lower-case hexadecimal digits, a
  // dash, a decimal number and a final .tmp.
  for (const auto& c : cases) EXPECT_EQ(isTemporaryName(c.name), c.ours) << c.name;
}

TEST(Temporaries, StaleOnesAreRemovedOthersKept) {
  TempDir dir;
  const std::string d = dir.str();
  spit(d + "/datos.json.3fa9c1-12.tmp", "a medias");
  spit(d + "/idioma.txt.1-3.tmp", "e");
  spit(d + "/notas.tmp", "del usuario");
  spit(d + "/datos.json", "{}");
  fs::create_directory(d + "/carpeta.json.1-1.tmp");  // a folder is not a file of ours
  spit(d + "/destino.txt", "no tocar");
  const bool linked = symlinkMade(d + "/destino.txt", d + "/enlace.json.2-2.tmp");
  // Two counts just the regular files with a matching name; the folder and the link match by name
  // but stay.
  EXPECT_EQ(removeStaleTemporaries(d), 2);
  std::vector<std::string> left;
  for (auto& e : fs::directory_iterator(d)) left.push_back(e.path().filename().string());
  // Directory iteration has no fixed order, so the names are sorted before the comparison.
  std::sort(left.begin(), left.end());
  std::vector<std::string> kept{"carpeta.json.1-1.tmp", "datos.json", "destino.txt", "notas.tmp"};
  // Position 3 keeps the expected list sorted: enlace falls between destino and notas.
  if (linked) kept.insert(kept.begin() + 3, "enlace.json.2-2.tmp");
  EXPECT_EQ(left, kept);
  EXPECT_EQ(slurp(d + "/destino.txt"), "no tocar");
}

}  // namespace
}  // namespace aquor::test
