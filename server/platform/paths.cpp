// Path conversions shared by every system: the program keeps paths as UTF-8
// text; the standard library turns a UTF-8 path into the system's own form
// (bytes on Linux, UTF-16 on Windows).
#include "platform.h"

namespace aquor::platform {

std::filesystem::path fsPath(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8Of(const std::filesystem::path& p) {
  auto u8 = p.u8string();
  return std::string(u8.begin(), u8.end());
}

}  // namespace aquor::platform
