// Value-preserving JSON rewriting for the data files.
//
// One pass validates the text and copies every value's text unchanged (member
// order, number text, string escapes); only the white space between tokens is
// rewritten. Validity follows RFC 8259 as nlohmann-json reads it: strict UTF-8
// inside strings, \u escapes with paired surrogates, no leading zeros, only
// space, tab, line feed and carriage return as white space, no byte order
// mark. Nesting deeper than kMaxDepth is refused, so a hostile body cannot make
// the indented output grow without bound.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace aquor::json {

inline constexpr int kMaxDepth = 10000;
// Indented output longer than this many times the input (plus 1 MiB) is
// refused: only deep nesting grows that much.
inline constexpr std::size_t kMaxIndentGrowth = 16;

struct Error {
  // What went wrong: the text itself, nesting too deep to store (too many
  // levels, or indentation that would grow too long), or the writer.
  enum class Cause { syntax, nesting, output };
  Cause cause = Cause::syntax;
  std::size_t offset = 0;  // byte offset of the first offending byte
  std::string message;     // short Spanish description, for logs and answers
};

// True when `in` is exactly one JSON value, with optional white space around it.
bool valid(std::string_view in, Error* err = nullptr);

// Indents with two blanks per level, one member or element per line, "key": value
// with one blank after the colon, empty containers as [] and {}, no final line
// feed. Leading and trailing white space of the input are dropped. On invalid
// input returns false and leaves `out` unspecified.
bool indent(std::string_view in, std::string& out, Error* err = nullptr);

// Receives output in pieces; false stops the output (the call then fails).
using Writer = std::function<bool(std::string_view)>;

// Like indent, but hands the output to `write` in pieces instead of building
// it in memory. Invalid input is found only as the scan reaches it, so
// validate first when nothing may be written for it.
bool indentTo(std::string_view in, const Writer& write, Error* err = nullptr);

// Removes all white space between tokens. Same validity rules as indent.
bool compact(std::string_view in, std::string& out, Error* err = nullptr);

}  // namespace aquor::json
