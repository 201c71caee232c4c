// Every call into the operating system sits in server/platform/: the rest of
// the server includes only the standard library and its chosen libraries,
// never a system header (sys/mman.h, unistd.h, windows.h, ...).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace {

#ifndef _WIN32  // the sources are read once, on the build machine
namespace fs = std::filesystem;

TEST(Layering, SystemHeadersOnlyInThePlatformLayer) {
  // Standard headers have no extension; these are the libraries and the
  // compiler's own intrinsics.
  const std::set<std::string> allowed = {"httplib.h", "nlohmann/json.hpp", "pcre2.h", "emmintrin.h", "intrin.h"};
  const fs::path src = fs::path(AQUOR_SOURCE_DIR) / "server" / "src";
  int files = 0;
  for (const auto& entry : fs::directory_iterator(src)) {
    const std::string ext = entry.path().extension().string();
    if (ext != ".cpp" && ext != ".h") continue;
    ++files;
    std::ifstream in(entry.path());
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
      const auto open = line.find("#include <");
      if (open == std::string::npos || line.find_first_not_of(" \t") != open) continue;
      const auto close = line.find('>', open);
      const std::string header = line.substr(open + 10, close - open - 10);
      const bool standard = header.find('.') == std::string::npos && header.find('/') == std::string::npos;
      EXPECT_TRUE(standard || allowed.count(header))
          << entry.path().filename().string() << ":" << n << " <" << header << "> belongs in server/platform/";
    }
  }
  EXPECT_GT(files, 10);  // the folder was found and read
}
#endif

}  // namespace
