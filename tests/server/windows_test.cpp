// The Windows side of the platform layer: the known Documents folder, the
// window profile, the browsers found, names with accents between UTF-8 inside
// and UTF-16 at the system, and the atomic replace.
#ifdef _WIN32
#include <gtest/gtest.h>

#include <winsock2.h>
// after winsock2.h
#include <windows.h>
// after windows.h
#include <shlobj.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <thread>

#include "platform.h"
#include "storage.h"
#include "testutil.h"

namespace aquor::test {
namespace {

using namespace std::chrono_literals;

// A folder whose name needs more than the system's ANSI code page.
struct AccentedDir {
  TempDir base;
  std::string utf8 = platform::utf8Of(base.path()) + "\\Peña Ñandú ç";
  AccentedDir() { fs::create_directories(platform::fsPath(utf8)); }
};

TEST(WindowsPlatform, DocumentsIsTheKnownFolder) {
  // The older shell call names the same folder and serves as the reference.
  wchar_t legacy[MAX_PATH];
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, legacy), S_OK);
  platform::Env env;
  env.vars["USERPROFILE"] = "C:\\no\\es\\este";  // only a fallback
  const std::string docs = platform::documentsDir(env);
  EXPECT_EQ(platform::fsPath(docs), fs::path(legacy));
  EXPECT_TRUE(fs::is_directory(platform::fsPath(docs))) << docs;
}

TEST(WindowsPlatform, WindowProfileUnderLocalApplicationData) {
  platform::Env env;
  env.vars["localappdata"] = "C:\\Users\\Peña\\AppData\\Local";  // names ignore case
  EXPECT_EQ(platform::windowProfileDir(env), "C:\\Users\\Peña\\AppData\\Local\\Aquor Vizizozori\\ventana");
  env.vars.clear();
  wchar_t tmp[MAX_PATH + 1];
  std::wstring temp(tmp, GetTempPathW(MAX_PATH + 1, tmp));
  while (!temp.empty() && temp.back() == L'\\') temp.pop_back();
  EXPECT_EQ(platform::fsPath(platform::windowProfileDir(env)), fs::path(temp + L"\\Aquor Vizizozori\\ventana"));
}

TEST(WindowsPlatform, BrowsersAtTheirPlacesAndFromAppPaths) {
  AccentedDir dir;
  auto exe = [](const std::string& path) {
    fs::create_directories(platform::fsPath(path).parent_path());
    spit(platform::fsPath(path), "MZ");
    return path;
  };
  const std::string programs = dir.utf8 + "\\Program Files";
  const std::string local = dir.utf8 + "\\Local";
  const std::string edge = exe(programs + "\\Microsoft\\Edge\\Application\\msedge.exe");
  const std::string chrome = exe(local + "\\Google\\Chrome\\Application\\chrome.exe");
  fs::create_directories(platform::fsPath(dir.utf8 + "\\Google\\Chrome\\Application\\chrome.exe"));  // a folder
  platform::Env env;
  env.vars["ProgramFiles"] = programs;
  env.vars["ProgramFiles(x86)"] = programs;  // the same place counts once
  env.vars["LOCALAPPDATA"] = local;
  env.vars["ProgramW6432"] = dir.utf8;  // not a place browsers are looked for

  // A Chrome installed elsewhere that registered itself, unless this system
  // has a registration of its own, which is left alone.
  const std::wstring key = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\chrome.exe";
  HKEY h = nullptr;
  DWORD made = 0;
  std::string registered;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, &made) ==
      ERROR_SUCCESS) {
    if (made == REG_CREATED_NEW_KEY) {
      registered = exe(dir.utf8 + "\\Otro lugar\\chrome.exe");
      std::wstring value = L"\"" + platform::fsPath(registered).wstring() + L"\"";
      RegSetValueExW(h, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    }
    RegCloseKey(h);
  }
  const auto found = platform::browserCandidates(env);
  if (made == REG_CREATED_NEW_KEY) RegDeleteKeyW(HKEY_CURRENT_USER, key.c_str());

  ASSERT_GE(found.size(), 2u);
  EXPECT_EQ(found[0], edge);
  EXPECT_EQ(found[1], chrome);
  EXPECT_EQ(std::count(found.begin(), found.end(), edge), 1);
  if (!registered.empty()) {
    EXPECT_EQ(std::count(found.begin(), found.end(), registered), 1) << registered;
  }

  env.vars.clear();
  for (const auto& f : platform::browserCandidates(env)) EXPECT_TRUE(fs::is_regular_file(platform::fsPath(f))) << f;
}

TEST(WindowsPlatform, AccentedNamesCrossTheSystemBoundaryIntact) {
  AccentedDir dir;
  const std::string folder = dir.utf8 + "\\Aquor Vizizozori\\Fitobentos ñ";
  ASSERT_TRUE(platform::makeDirs(folder));
  const std::string file = joinPath(folder, "datos año.json");
  ASSERT_TRUE(writeAtomic(file, "{\"sitio\":\"Río Paraná\"}"));

  // The name on disk, read through the wide calls.
  const std::wstring wideFile = fs::path(platform::fsPath(file)).wstring();
  EXPECT_NE(wideFile.find(L"\\Peña Ñandú ç\\Aquor Vizizozori\\Fitobentos ñ\\datos año.json"), std::wstring::npos);
  EXPECT_NE(GetFileAttributesW(wideFile.c_str()), INVALID_FILE_ATTRIBUTES);
  std::ifstream in(fs::path(wideFile), std::ios::binary);
  std::string back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(back, "{\"sitio\":\"Río Paraná\"}");

  EXPECT_EQ(platform::plainFiles(folder), std::vector<std::string>{"datos año.json"});
  EXPECT_EQ(platform::entryAt(file), platform::Entry::file);
  EXPECT_EQ(platform::entryAt(folder), platform::Entry::other);
  EXPECT_EQ(platform::utf8Of(platform::fsPath(file)), file);

  std::FILE* log = platform::openAppend(joinPath(folder, "registro ü.log"));
  ASSERT_NE(log, nullptr);
  std::fputs("línea\n", log);
  std::fclose(log);
  EXPECT_EQ(slurp(platform::fsPath(joinPath(folder, "registro ü.log"))), "línea\n");
}

TEST(WindowsPlatform, AtomicReplace) {
  AccentedDir dir;
  const std::string file = joinPath(dir.utf8, "idioma ñ.txt");
  auto noTemporaries = [&] {
    for (auto& e : fs::directory_iterator(platform::fsPath(dir.utf8)))
      EXPECT_NE(e.path().extension(), ".tmp") << platform::utf8Of(e.path());
  };

  // A reader that holds the file open for a moment, as the C runtime opens
  // it (no sharing of deletion): the replace waits for it and then happens.
  ASSERT_TRUE(writeAtomic(file, "viejo"));
  {
    auto reader = std::make_unique<std::ifstream>(platform::fsPath(file), std::ios::binary);
    ASSERT_TRUE(*reader);
    std::thread closer([&] {
      std::this_thread::sleep_for(300ms);
      reader.reset();
    });
    EXPECT_TRUE(writeAtomic(file, "nuevo"));
    closer.join();
  }
  EXPECT_EQ(slurp(platform::fsPath(file)), "nuevo");
  noTemporaries();

  // A name held by a folder cannot be replaced: the failure is reported and
  // leaves neither the folder changed nor a temporary file behind.
  const std::string taken = joinPath(dir.utf8, "carpeta.json");
  fs::create_directories(platform::fsPath(taken) / "dentro");
  auto failed = writeAtomic(taken, "x");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind, ErrorKind::io);
  EXPECT_TRUE(fs::is_directory(platform::fsPath(taken) / "dentro"));
  noTemporaries();

  // The exclusive variant never replaces.
  const std::string book = joinPath(dir.utf8, "libro ñ.xlsx");
  EXPECT_TRUE(writeAtomicNew(book, "uno"));
  auto again = writeAtomicNew(book, "dos");
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().kind, ErrorKind::exists);
  EXPECT_EQ(slurp(platform::fsPath(book)), "uno");
  noTemporaries();
}

TEST(WindowsPlatform, FolderLockIsHeldOnceAcrossThreads) {
  AccentedDir dir;
  auto first = platform::lockFolder(dir.utf8);
  ASSERT_TRUE(first.held());
  EXPECT_FALSE(platform::lockFolder(dir.utf8).held());  // same thread
  std::thread([&] { EXPECT_FALSE(platform::lockFolder(dir.utf8 + "\\").held()); }).join();
  // The same folder however it is written.
  std::string upper = dir.utf8;
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_FALSE(platform::lockFolder(upper).held());
  first = platform::FolderLock();
  EXPECT_TRUE(platform::lockFolder(dir.utf8).held());
}

}  // namespace
}  // namespace aquor::test
#endif
