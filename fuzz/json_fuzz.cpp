// libFuzzer target for the JSON scanner (server/src/jsonfmt.cpp).
//
// Checks, for every input:
//  - nothing crashes (the sanitizers watch the memory accesses);
//  - valid() agrees with nlohmann::json::accept, apart from the differences we
//    chose: numbers beyond a double (nlohmann refuses), a leading byte order
//    mark (nlohmann skips it), nesting deeper than kMaxDepth (nlohmann has no
//    limit), and a NUL byte where a token starts (nlohmann takes it as the end
//    of the text and ignores the rest);
//  - indent and compact succeed exactly when valid() does, refuse at the same
//    byte, and compact(indent(x)) == compact(x), indent(compact(x)) == indent(x);
//  - the indented text reads back as the same value as the input.
// Any disagreement traps, so libFuzzer keeps the input as a crash file.

#include "jsonfmt.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

using nlohmann::json;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "json_fuzz: %s\n", what);
  __builtin_trap();
}

// Deepest nesting of brackets outside strings; does not check anything else.
int max_depth(std::string_view s) {
  int depth = 0, deepest = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > deepest) deepest = depth;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

// nlohmann's verdict, or -1 when it is one of the known differences.
int nlohmann_verdict(std::string_view s) {
  if (s.size() >= 3 && s.substr(0, 3) == "\xEF\xBB\xBF") return -1;
  if (max_depth(s) > aquor::json::kMaxDepth) return -1;
  try {
    (void)json::parse(s);
    return 1;
  } catch (const json::out_of_range& e) {
    if (std::string_view(e.what()).find("number overflow") != std::string_view::npos) return -1;
    return 0;
  } catch (const json::exception&) {
    return 0;
  }
}

void check(std::string_view x) {
  aquor::json::Error ev, ei, ec;
  std::string ind, com;
  const bool ok = aquor::json::valid(x, &ev);
  // Indentation of a valid text is refused only when it would grow past its
  // bound (deep nesting).
  auto tooLong = [](const aquor::json::Error& e) { return e.message.find("demasiado largo") != std::string::npos; };
  const bool indented = aquor::json::indent(x, ind, &ei);
  if (indented != ok && !(ok && tooLong(ei))) fail("indent and valid disagree");
  if (aquor::json::compact(x, com, &ec) != ok) fail("compact and valid disagree");
  if (!ok) {
    if (ei.offset != ev.offset && !tooLong(ei)) fail("refused at different bytes");
    if (ec.offset != ev.offset) fail("refused at different bytes");
    if (ev.offset > x.size() || ev.message.empty()) fail("bad error report");
  }

  const std::size_t nul = x.find('\0');
  if (nul != std::string_view::npos) {
    // No JSON text holds a NUL byte, in a string or between tokens.
    if (ok) fail("accepted a NUL byte");
    // nlohmann stops reading at a NUL where a token starts; compare what it
    // actually reads.
    if (json::accept(x) && !json::accept(x.substr(0, nul))) fail("nlohmann NUL handling changed");
    check(x.substr(0, nul));
    return;
  }

  const int theirs = nlohmann_verdict(x);
  if (theirs >= 0 && (theirs == 1) != ok) fail("valid disagrees with nlohmann");
  if (!ok) return;

  if (!aquor::json::valid(com)) fail("output not valid");
  if (theirs == 1 && json::parse(com) != json::parse(x)) fail("compacted text reads as another value");
  if (!indented) return;
  std::string ci, ic;
  aquor::json::Error eic;
  if (!aquor::json::compact(ind, ci) || ci != com) fail("compact(indent(x)) != compact(x)");
  if (!aquor::json::indent(com, ic, &eic) ? !tooLong(eic) : ic != ind) fail("indent(compact(x)) != indent(x)");
  if (!aquor::json::valid(ind)) fail("output not valid");
  if (theirs == 1) {
    if (json::parse(ind) != json::parse(x)) fail("indented text reads as another value");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  check(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
