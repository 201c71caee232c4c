// The page tree: lookups over a hand-made file list, and the tree the page
// build compiled into the executable.

#include "pagetree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using aquor::PageTree;
using aquor::TreeFile;
using Names = std::vector<std::string>;

namespace {

// Given out of order on purpose. "b-c", "b.txt", "b/…" and "b0" sit around
// '/' in byte order, which is where folder listings tend to go wrong.
PageTree smallTree() {
  // Sorted by bytes this becomes b-c, b.txt, b/c, b0, fuentes/OFL.txt, g/macro.html,
  // g/sub/deep/z.css, g/sub/grafico.js, index.html, because '-', '.', '/' and '0' are the
  // consecutive codes 0x2D to 0x30. The tests below depend on these names, so a new entry also
  // changes the size check and the root listing.
  return PageTree({
      {"g/sub/grafico.js", "js"},
      {"index.html", "<!DOCTYPE html>"},
      {"b0", "b0"},
      {"fuentes/OFL.txt", "licencia"},
      {"b/c", "bc"},
      {"g/macro.html", "macro"},
      {"b-c", "b-c"},
      {"g/sub/deep/z.css", "css"},
      {"b.txt", "btxt"},
  });
}

TEST(PageTree, FileFindsExactPathsOnly) {
  const PageTree tree = smallTree();
  EXPECT_EQ(tree.size(), 9u);
  struct Case {
    const char* path;
    // An optional keeps "no such file" (nullopt) apart from a file that exists with empty
    // contents.
    std::optional<std::string_view> data;
  };
  const Case cases[] = {
      {"index.html", "<!DOCTYPE html>"},
      {"g/sub/deep/z.css", "css"},
      {"b-c", "b-c"},
      {"b0", "b0"},
      {"b/c", "bc"},
      {"", std::nullopt},
      {"/index.html", std::nullopt},  // paths carry no leading slash
      {"index.htm", std::nullopt},    // a prefix of a file
      {"index.html/", std::nullopt},
      {"g", std::nullopt},  // folders are not files
      {"g/", std::nullopt},
      {"g/sub/grafico", std::nullopt},
      {"zz", std::nullopt},  // past the last entry
      {"a", std::nullopt},   // before the first entry
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tree.file(c.path), c.data) << "path \"" << c.path << "\"";
  }
}

TEST(PageTree, FileReturnsTheGivenBytesNotACopy) {
  // Listed byte by byte, the array has no terminator of its own, so sizeof gives 5. A view built
  // from the bare pointer would stop at the NUL after "PNG".
  static const char bytes[] = {'P', 'N', 'G', '\0', 'x'};
  const PageTree tree({{"icono.png", std::string_view(bytes, sizeof bytes)}});
  const auto data = tree.file("icono.png");
  ASSERT_TRUE(data);
  // Both sides are char pointers, so this compares addresses rather than text. The caller's buffer
  // must therefore outlive the tree.
  EXPECT_EQ(data->data(), bytes);
  EXPECT_EQ(data->size(), sizeof bytes);  // embedded NULs are kept
}

TEST(PageTree, IsDirForEveryFolderOnAFilePath) {
  const PageTree tree = smallTree();
  struct Case {
    const char* path;
    bool dir;
  };
  // The root answers to both "" and "/". Other folders match with or without one trailing slash,
  // but a second slash or a leading one is a mismatch. A name must match up to a '/' boundary, so
  // "g/su" fails although "g/sub/..." begins with it.
  const Case cases[] = {
      {"", true},
      {"/", true},
      {"g", true},
      {"g/", true},
      {"g/sub", true},
      {"g/sub/", true},
      {"g/sub/deep", true},
      {"b", true},
      {"fuentes", true},
      {"g/s", false},  // prefix of a folder name
      {"g/su", false},
      {"gg", false},
      {"f", false},
      {"index.html", false},
      {"index.html/", false},
      {"g/macro.html", false},
      {"b.txt", false},
      {"g//", false},
      {"/g", false},
      {"g/sub/deep/z.css/", false},
      {"nada", false},
      {"zz", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tree.isDir(c.path), c.dir) << "path \"" << c.path << "\"";
  }
  // The root is a folder even when the tree holds no files.
  EXPECT_TRUE(PageTree().isDir(""));
  EXPECT_FALSE(PageTree().isDir("g"));
}

TEST(PageTree, ListGivesDirectEntriesSortedWithFoldersMarked) {
  const PageTree tree = smallTree();
  struct Case {
    const char* dir;
    Names entries;
  };
  // Folders sort with their slash included: "b/" lands between "b.txt" and "b0", while a bare "b"
  // would come first. Only the next path segment is returned, so "g" gives "sub/" and nothing from
  // below it. A partial name, a file or an unknown folder gives an empty list, not an error.
  const Case cases[] = {
      {"", {"b-c", "b.txt", "b/", "b0", "fuentes/", "g/", "index.html"}},
      {"/", {"b-c", "b.txt", "b/", "b0", "fuentes/", "g/", "index.html"}},
      {"g", {"macro.html", "sub/"}},
      {"g/", {"macro.html", "sub/"}},
      {"g/sub", {"deep/", "grafico.js"}},
      {"g/sub/deep/", {"z.css"}},
      {"b", {"c"}},
      {"fuentes", {"OFL.txt"}},
      {"g/s", {}},
      {"index.html", {}},
      {"nada", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tree.list(c.dir), c.entries) << "dir \"" << c.dir << "\"";
  }
  EXPECT_EQ(PageTree().list(""), Names{});
}

TEST(PageTree, ListNamesAFolderOnceWhateverItHolds) {
  // Many files under one folder, interleaved in the input with others.
  std::vector<TreeFile> files;
  // Four paths lie under d/, two of them under d/2/, and none are adjacent. Listing the root must
  // still reduce the four to one "d/", and listing "d" must reduce d/2/x and d/2/y to one "2/".
  static const std::string names[] = {"d/1", "a", "d/2/x", "e", "d/3", "d/2/y", "c"};
  for (const auto& n : names) files.push_back({n, "x"});
  const PageTree tree(files);
  EXPECT_EQ(tree.list(""), (Names{"a", "c", "d/", "e"}));
  EXPECT_EQ(tree.list("d"), (Names{"1", "2/", "3"}));
}

// ---------------------------------------------------------------------------
// The embedded tree

// The served folder the build produced, next to this test executable.
fs::path builtWebDir() {
#ifdef AQUOR_WEB_DIR
  // The build can fix the folder with this macro; otherwise it is looked up beside the running
  // executable.
  return fs::path(AQUOR_WEB_DIR);
#else
  // /proc/self/exe is Linux's link to the running program, so the result does not depend on the
  // working directory.
  return fs::read_symlink("/proc/self/exe").parent_path() / "web";
#endif
}

std::string readFile(const fs::path& p) {
  // Binary mode keeps line endings untouched, which the byte comparison below needs. A file that
  // cannot be opened yields an empty string rather than an error.
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Values of `attr="…"` (or url("…")) occurrences after each `marker` in `text`.
std::vector<std::string> quotedAfter(std::string_view text, std::string_view marker) {
  // The marker must end with the opening quote, since the value is taken from right after it up to
  // the next quote. For example, url(" applied to url("/fuentes/a.woff2") gives /fuentes/a.woff2.
  // A value with no closing quote ends the scan, keeping what was found so far. Results are
  // copies, independent of the text.
  std::vector<std::string> out;
  for (auto at = text.find(marker); at != std::string_view::npos; at = text.find(marker, at + 1)) {
    const auto start = at + marker.size();
    const auto end = text.find('"', start);
    if (end == std::string_view::npos) break;
    out.emplace_back(text.substr(start, end - start));
  }
  return out;
}

TEST(EmbeddedTree, HoldsTheHomePageIconAndFonts) {
  const PageTree& tree = aquor::embeddedTree();
  for (const char* path : {"index.html", "marca.svg", "icono.png", "fuentes/OFL.txt", "fuentes/fuentes.css"}) {
    EXPECT_TRUE(tree.file(path)) << path;
  }
  EXPECT_TRUE(tree.isDir("fuentes"));

  // A missing icon becomes an empty view, which the size check stops before the substr calls below
  // could throw. The 24 bytes are the 8-byte signature, the chunk length and type (4 each), and
  // the width and height (4 each).
  const auto png = tree.file("icono.png").value_or("");
  ASSERT_GE(png.size(), 24u);
  EXPECT_EQ(png.substr(0, 8), std::string_view("\x89PNG\r\n\x1a\n", 8));
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  // Width and height are big-endian, so 00 00 01 00 is 256. The explicit length 8 is needed
  // because the literal starts with a NUL and would otherwise make an empty view.
  EXPECT_EQ(png.substr(16, 8), std::string_view("\0\0\1\0\0\0\1\0", 8)) << "256×256";

  const auto ofl = tree.file("fuentes/OFL.txt").value_or("");
  EXPECT_NE(ofl.find("SIL OPEN FONT LICENSE"), std::string_view::npos);
  // One licence per family, each under a heading naming the font.
  std::size_t licences = 0;
  // Every occurrence of the phrase counts, so mentioning it once more anywhere in the text would
  // break the expected total of three.
  for (auto at = ofl.find("SIL OPEN FONT LICENSE"); at != std::string_view::npos;
       at = ofl.find("SIL OPEN FONT LICENSE", at + 1)) {
    ++licences;
  }
  EXPECT_EQ(licences, 3u);
  for (const char* family : {"Public Sans", "Source Serif 4", "IBM Plex Mono"}) {
    EXPECT_NE(ofl.find(family), std::string_view::npos) << family;
  }
}

TEST(EmbeddedTree, EveryFontFaceResolvesToAWoff2InTheTree) {
  const PageTree& tree = aquor::embeddedTree();
  const std::string_view css = tree.file("fuentes/fuentes.css").value_or("");
  ASSERT_FALSE(css.empty());

  // A set, because one family may have several blocks, for instance one per unicode range.
  std::set<std::string> familiesWithFaces;
  std::size_t blocks = 0;
  for (auto at = css.find("@font-face"); at != std::string_view::npos; at = css.find("@font-face", at + 1)) {
    // The block runs from "@font-face" to the first closing brace, which is enough because these
    // rules contain no nested braces.
    const auto close = css.find('}', at);
    ASSERT_NE(close, std::string_view::npos);
    const std::string_view block = css.substr(at, close - at);
    ++blocks;
    // The marker is matched literally, with one space and a double quote. A stylesheet written
    // with single quotes or without the space would give zero matches and fail the count.
    const auto families = quotedAfter(block, "font-family: \"");
    const auto urls = quotedAfter(block, "url(\"");
    ASSERT_EQ(families.size(), 1u) << block;
    ASSERT_EQ(urls.size(), 1u) << block;
    EXPECT_NE(block.find("font-display: swap"), std::string_view::npos) << block;
    EXPECT_NE(block.find("unicode-range:"), std::string_view::npos) << block;

    const std::string& url = urls[0];
    ASSERT_TRUE(url.starts_with("/fuentes/") && url.ends_with(".woff2")) << url;
    // Tree paths have no leading slash, so the URL's first character is dropped before the lookup.
    const auto font = tree.file(std::string_view(url).substr(1));
    ASSERT_TRUE(font) << url << " is not in the tree";
    EXPECT_EQ(font->substr(0, 4), "wOF2") << url;
    familiesWithFaces.insert(families[0]);
  }
  EXPECT_GT(blocks, 0u);
  EXPECT_EQ(familiesWithFaces, (std::set<std::string>{"IBM Plex Mono", "Public Sans", "Source Serif 4"}));
}

TEST(EmbeddedTree, HomePageLinksResolve) {
  const PageTree& tree = aquor::embeddedTree();
  const std::string_view home = tree.file("index.html").value_or("");
  ASSERT_NE(home.find("<html lang=\"es\">"), std::string_view::npos);
  // The marker swallows the leading slash, so the collected links are already in tree form.
  // Relative links and full http addresses do not match and are not checked.
  auto links = quotedAfter(home, "href=\"/");
  const auto sources = quotedAfter(home, "src=\"/");
  links.insert(links.end(), sources.begin(), sources.end());
  EXPECT_FALSE(links.empty());
  for (const auto& link : links) {
    // A workbench address /g/<id>/ is served from the page g/<id>.html.
    std::string file = link;
    // "g/macro/" becomes "g/macro.html". The size check requires at least one character between
    // the two slashes, so "g/" alone is left as it is.
    if (file.rfind("g/", 0) == 0 && file.size() > 3 && file.back() == '/')
      file = file.substr(0, file.size() - 1) + ".html";
    EXPECT_TRUE(tree.file(file)) << "/" << link << " is linked from index.html but not in the tree";
  }
}

TEST(EmbeddedTree, MatchesTheBuiltFolderByteForByte) {
  const fs::path web = builtWebDir();
  // This has to be fatal, because iterating over a missing folder would throw.
  ASSERT_TRUE(fs::is_directory(web)) << web << " (the page build's output) is missing";

  std::set<std::string> onDisk;
  for (const auto& entry : fs::recursive_directory_iterator(web)) {
    // The path is made relative to the web folder and written with forward slashes on every
    // platform, so it can be compared with the embedded paths.
    if (entry.is_regular_file()) onDisk.insert(entry.path().lexically_relative(web).generic_string());
  }

  const auto files = aquor::embeddedFiles();
  std::set<std::string> embedded;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const TreeFile& f = files[i];
    const std::string path(f.path);
    if (i > 0) {
      // A strict "less than" between neighbours proves both the order and the absence of
      // duplicates.
      EXPECT_LT(files[i - 1].path, f.path) << "embedded files are sorted and unique";
    }
    EXPECT_FALSE(path.empty() || path.front() == '/' || path.find('\\') != std::string::npos) << path;
    embedded.insert(path);
    // Comparing inside EXPECT_TRUE keeps whole file contents, some of them binary, out of the
    // failure message.
    EXPECT_TRUE(readFile(web / path) == f.data) << path << " differs from " << (web / path);
  }
  // Set equality works in both directions: it catches files built but not embedded, and files
  // embedded but no longer on disk.
  EXPECT_EQ(embedded, onDisk);
  EXPECT_EQ(aquor::embeddedTree().size(), files.size());
}

}  // namespace
