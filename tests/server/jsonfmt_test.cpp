// Tests for the value-preserving JSON scanner (validate, indent, compact).
//
// Expected texts and offsets below were worked out by hand; nlohmann-json is
// used as an independent reader for the validity and value cross-checks.

#include "jsonfmt.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace {

using aquor::json::compact;
using aquor::json::Error;
using aquor::json::indent;
using aquor::json::kMaxDepth;
using aquor::json::valid;

using namespace std::string_literals;

// Where we knowingly part from nlohmann::json::accept.
enum class Differs {
  // The reader and the scanner must give the same verdict on these rows.
  kNo,
  kOverflow,  // nlohmann refuses numbers beyond a double; we keep the text
  kBom,       // nlohmann skips a leading byte order mark; we refuse it
  kNulByte,   // nlohmann reads a NUL byte where a token starts as the end of the text
};

// One input and its expected verdict. The text is a std::string so that it can hold NUL bytes, and
// the defaults let a valid row stop after three fields. Offsets count bytes from 0, not
// characters.
struct Case {
  const char* name;
  std::string text;
  bool ok;
  std::size_t offset = 0;  // first offending byte, for invalid texts
  Differs differs = Differs::kNo;
};

// The table is built on the first call and then shared by reference, so the tests that loop over
// it see the same rows. A new row is therefore also run through indent, compact and the comparison
// with nlohmann, and through the round trip if it is valid.
const std::vector<Case>& cases() {
  // Offsets follow a few rules. A bad escape is reported at its backslash, and an unpaired high
  // surrogate at its own backslash even if another escape follows; only malformed hex in the
  // second escape moves the offset there, as in high_then_bad_hex (8). Broken UTF-8 is reported at
  // the first byte that cannot continue the sequence: in cut_3_byte_sequence that is the closing
  // quote, byte 3. Rows with a NUL need the s suffix, or the text would end at it. Some literals
  // are split so that a hex escape does not swallow the next character.
  static const std::vector<Case> kCases = {
      // Scalars and white space.
      {"zero", "0", true},
      {"minus_zero", "-0", true},
      {"fraction_kept", "1.50", true},
      {"exponent", "1e3", true},
      {"exponent_signs", "[1E+2,1e-2,-0.0e0]", true},
      {"huge_exponent", "1E+400", true, 0, Differs::kOverflow},
      {"huge_negative", "[-1e999]", true, 0, Differs::kOverflow},
      {"tiny_underflows_to_zero", "-1e-400", true},
      {"long_integer", "123456789012345678901234567890", true},
      {"literals", "[true,false,null]", true},
      {"white_space_around", " \t\r\n[ ]\n", true},
      {"empty_string", "\"\"", true},
      {"nested", "{\"a\":[1,{\"b\":null}],\"c\":\"d\"}", true},
      {"duplicate_keys", "{\"a\":1,\"a\":2}", true},
      // Strings: escapes and UTF-8.
      {"all_escapes", R"("\" \\ \/ \b \f \n \r \t \u00e9 \u00E9")", true},
      {"surrogate_pair", R"("\uD834\uDD1E")", true},
      {"surrogate_pair_lower", R"("\ud834\udd1e")", true},
      {"highest_pair", R"("\uDBFF\uDFFF")", true},
      {"utf8_2_bytes", "\"\xC2\x80 \xC3\xA9 \xDF\xBF\"", true},
      {"utf8_3_bytes", "\"\xE0\xA0\x80 \xE2\x82\xAC \xED\x9F\xBF \xEE\x80\x80 \xEF\xBF\xBF\"", true},
      {"utf8_4_bytes", "\"\xF0\x90\x80\x80 \xF0\x9D\x84\x9E \xF4\x8F\xBF\xBF\"", true},
      {"delete_byte", "\"\x7F\"", true},
      // Structure.
      {"empty", "", false, 0},
      {"only_blanks", "  ", false, 2},
      {"byte_order_mark",
       "\xEF\xBB\xBF"
       "1",
       false, 0, Differs::kBom},
      {"form_feed_is_not_blank", "\f1", false, 0},
      {"two_values", "1 2", false, 2},
      {"two_objects", "{}{}", false, 2},
      {"text_after_array", "[1]x", false, 3},
      {"nul_after_value", "[1]\0"s, false, 3, Differs::kNulByte},
      {"nul_after_blank", "1 \0x"s, false, 2, Differs::kNulByte},
      {"array_trailing_comma", "[1,]", false, 3},
      {"array_leading_comma", "[,1]", false, 1},
      {"array_missing_comma", "[1 2]", false, 3},
      {"array_unclosed", "[", false, 1},
      {"array_closed_by_brace", "[1}", false, 2},
      {"stray_closer", "]", false, 0},
      {"object_trailing_comma", "{\"a\":1,}", false, 7},
      {"object_missing_colon", "{\"a\" 1}", false, 5},
      {"object_bare_key", "{a:1}", false, 1},
      {"object_number_key", "{1:1}", false, 1},
      {"object_unclosed", "{\"a\":1", false, 6},
      {"object_closed_by_bracket", "{\"a\":1]", false, 6},
      {"object_missing_value", "{\"a\":}", false, 5},
      // Numbers.
      {"leading_zero", "01", false, 0},
      {"negative_leading_zero", "-01", false, 1},
      {"lone_minus", "-", false, 1},
      {"minus_letter", "-a", false, 1},
      {"plus_sign", "+1", false, 0},
      {"fraction_without_digits", "1.", false, 2},
      {"fraction_then_exponent", "1.e3", false, 2},
      {"no_integer_part", ".5", false, 0},
      {"exponent_without_digits", "1e", false, 2},
      {"exponent_sign_without_digits", "[1e+]", false, 4},
      {"hex_number", "0x10", false, 1},
      {"infinity", "Infinity", false, 0},
      // Literals.
      {"true_cut", "tru", false, 3},
      {"capital_true", "True", false, 0},
      {"null_misspelt", "nulx", false, 3},
      {"null_extra_letter", "nulll", false, 4},
      {"false_extra_letter", "falsey", false, 5},
      // Strings.
      {"unterminated", "\"abc", false, 4},
      {"unknown_escape", R"("a\x")", false, 2},
      {"escaped_single_quote", R"("\'")", false, 1},
      {"short_unicode_escape", R"("\u12")", false, 1},
      {"bad_hex_digit", R"("\u12G4")", false, 1},
      {"high_surrogate_alone", R"("\ud800")", false, 1},
      {"high_then_letter", R"("\ud800x")", false, 1},
      {"high_then_other_escape", R"("\ud800\n")", false, 1},
      {"high_then_bmp", R"("\ud800\u0041")", false, 1},
      {"high_then_high", R"("\ud800\ud800")", false, 1},
      {"high_then_private_use", R"("\uDBFF\uE000")", false, 1},
      {"high_then_bad_hex", R"(["\ud800\u00G0"])", false, 8},
      {"low_surrogate_alone", R"("\udc00")", false, 1},
      {"low_then_high", R"("ab\uDFFF\uD800")", false, 3},
      {"raw_tab", "\"a\tb\"", false, 2},
      {"raw_line_feed", "\"a\nb\"", false, 2},
      {"raw_control", "\"\x01\"", false, 1},
      {"raw_nul", "\"\0\""s, false, 1},
      {"overlong_nul", "\"\xC0\x80\"", false, 1},
      {"overlong_2_bytes", "\"\xC1\xBF\"", false, 1},
      {"overlong_3_bytes", "\"\xE0\x9F\xBF\"", false, 2},
      {"overlong_4_bytes", "\"\xF0\x8F\xBF\xBF\"", false, 2},
      {"encoded_surrogate", "\"\xED\xA0\x80\"", false, 2},
      {"encoded_low_surrogate", "\"\xED\xBF\xBF\"", false, 2},
      {"above_10ffff", "\"\xF4\x90\x80\x80\"", false, 2},
      {"lead_f5", "\"\xF5\x80\x80\x80\"", false, 1},
      {"byte_ff", "\"\xFF\"", false, 1},
      {"lone_continuation", "\"a\x80\"", false, 2},
      {"cut_3_byte_sequence", "\"\xE2\x82\"", false, 3},
      {"cut_4_byte_sequence", "\"\xF0\x9D\x84\"", false, 4},
      {"sequence_at_end", "\"\xE2", false, 2},
      {"continuation_is_ascii",
       "\"\xC3"
       "a\"",
       false, 2},
      {"utf8_outside_string", "\xC3\xA9", false, 0},
  };
  return kCases;
}

// Makes a text readable in a failure trace: bytes 0x20 to 0x7E pass through and the rest become
// \xHH. A backslash is not doubled, so the result is for reading and cannot be turned back into
// the input with certainty.
std::string printable(std::string_view s) {
  std::string r;
  // The unsigned type matters: as a negative char, 0xC3 would index before the start of the hex
  // table. Here it gives hex[12] and hex[3], so "\xC3".
  for (unsigned char c : s) {
    if (c < 0x20 || c >= 0x7F) {
      static const char* hex = "0123456789ABCDEF";
      r += "\\x";
      r += hex[c >> 4];
      r += hex[c & 15];
    } else {
      r += static_cast<char>(c);
    }
  }
  return r;
}

// The main check of the table: verdict, offset and message prefix for each row. The offset is
// looked at only for invalid texts, since it means nothing for valid ones.
TEST(JsonValidity, TableOfCases) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(std::string(c.name) + ": " + printable(c.text));
    Error err;
    EXPECT_EQ(valid(c.text, &err), c.ok);
    if (!c.ok) {
      EXPECT_EQ(err.offset, c.offset);
      // rfind with position 0 can match only at the start, so this is a prefix test. The reason
      // after the colon is left open here, which lets its wording change without touching the
      // table.
      EXPECT_EQ(err.message.rfind("JSON inválido en el byte " + std::to_string(c.offset) + ": ", 0), 0u) << err.message;
    }
  }
}

// indent and compact must refuse exactly what valid refuses, at the same byte.
TEST(JsonValidity, IndentAndCompactRefuseTheSameTexts) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(std::string(c.name) + ": " + printable(c.text));
    std::string out;
    // Two separate errors, so that an offset left by indent cannot satisfy the check on compact.
    Error ei, ec;
    EXPECT_EQ(indent(c.text, out, &ei), c.ok);
    EXPECT_EQ(compact(c.text, out, &ec), c.ok);
    if (!c.ok) {
      EXPECT_EQ(ei.offset, c.offset);
      EXPECT_EQ(ec.offset, c.offset);
    }
  }
}

// Only eight letters may follow a backslash besides 'u'; try every byte.
TEST(JsonValidity, OnlyTheEightShortEscapes) {
  // Unescaped, this is eight characters: the quote, the backslash, the slash and b, f, n, r, t.
  const std::string allowed = "\"\\/bfnrt";
  // The counter is an int because a char could not reach 256 and the loop would not end.
  for (int c = 0; c < 256; ++c) {
    // The text is ["x\?"] with the byte under test in place of '?'. The backslash is at byte 3,
    // where each refusal must point. A 'u' fails there too, because no hex digits follow it. NUL
    // is tested as well: adding a char to a std::string keeps it, and find looks only at the eight
    // characters, not at the terminator.
    const std::string text = "[\"x\\"s + static_cast<char>(c) + "\"]";
    const bool expect = allowed.find(static_cast<char>(c)) != std::string::npos;
    SCOPED_TRACE(printable(text));
    Error err;
    EXPECT_EQ(valid(text, &err), expect);
    if (!expect) {
      EXPECT_EQ(err.offset, 3u);
    }
  }
}

// Pins one whole message, reason included. The key "lago" fills bytes 11 to 16, so the '2' found
// where the colon belongs is byte 17.
TEST(JsonValidity, MessageNamesTheByteAndWhatWasExpected) {
  Error err;
  ASSERT_FALSE(valid(R"({"sitio":1,"lago"2})", &err));
  EXPECT_EQ(err.offset, 17u);
  EXPECT_EQ(err.message, "JSON inválido en el byte 17: se esperaba ':'");
}

// Compares verdicts only, since accept returns a bool and gives no offset. A row marked with a
// difference must get the opposite verdict from nlohmann.
TEST(JsonValidity, AgreesWithNlohmannExceptTheKnownDifferences) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(std::string(c.name) + ": " + printable(c.text));
    const bool theirs = nlohmann::json::accept(c.text);
    if (c.differs == Differs::kNo) {
      EXPECT_EQ(theirs, c.ok);
    } else {
      // Each known difference must really be one, or the table is stale.
      EXPECT_NE(theirs, c.ok);
    }
  }
}

// Nesting: a bit per level says object or array; mismatched closers anywhere
// in a deep, mixed stack must be caught at the right byte.
struct Nest {
  std::string text;
  std::vector<std::size_t> closer_at;  // offset of the closer for each level
};

// Wraps a single 0 in the given number of containers and notes where each one closes. The i / 5
// term shifts the pattern every five levels, so it is not a plain repeat of three: levels 0 to 5
// come out as object, array, array, object, array, object.
Nest mixed_nest(int levels) {
  Nest n;
  std::vector<bool> object(levels);
  for (int i = 0; i < levels; ++i) {
    object[i] = (i * 7 + i / 5) % 3 == 0;
    n.text += object[i] ? "{\"k\":" : "[";
  }
  n.text += "0";
  n.closer_at.resize(levels);
  // Closers go from the innermost level outwards. The size before appending is the index the
  // closer is about to take, so it has to be read first.
  for (int i = levels - 1; i >= 0; --i) {
    n.closer_at[i] = n.text.size();
    n.text += object[i] ? '}' : ']';
  }
  return n;
}

// Swaps one closer at a time in a valid text and expects the error exactly there, which fails if
// the scanner loses track of the kind of container at that depth.
TEST(JsonNesting, DeepMixedStackIsTracked) {
  const Nest n = mixed_nest(300);
  EXPECT_TRUE(valid(n.text));
  // 63, 64, 65, 127 and 128 lie around the edges of 64-bit words, where a stack holding one bit
  // per level is most likely to slip. 0 and 299 are the outermost and innermost levels.
  for (int level : {0, 1, 63, 64, 65, 127, 128, 200, 299}) {
    SCOPED_TRACE(level);
    // A new copy each round, so only one closer is mismatched. The swap keeps the length, so the
    // recorded offsets still hold.
    std::string bad = n.text;
    char& closer = bad[n.closer_at[level]];
    closer = closer == '}' ? ']' : '}';
    Error err;
    EXPECT_FALSE(valid(bad, &err));
    EXPECT_EQ(err.offset, n.closer_at[level]);
  }
}

// Depth is counted in open containers: kMaxDepth of them pass and one more fails.
TEST(JsonNesting, LimitIsExactlyMaxDepth) {
  const std::string at_limit = std::string(kMaxDepth, '[') + std::string(kMaxDepth, ']');
  const std::string beyond = std::string(kMaxDepth + 1, '[') + std::string(kMaxDepth + 1, ']');
  EXPECT_TRUE(valid(at_limit));
  Error err;
  EXPECT_FALSE(valid(beyond, &err));
  // With offsets from 0, the first bracket beyond the limit is at byte kMaxDepth, so the scanner
  // must stop at the opener itself and not at a later closer.
  EXPECT_EQ(err.offset, static_cast<std::size_t>(kMaxDepth));
  std::string out;
  EXPECT_FALSE(indent(beyond, out));
  EXPECT_FALSE(compact(beyond, out));
  // The limit is ours: nlohmann has none.
  EXPECT_TRUE(nlohmann::json::accept(beyond));

  // Objects count towards the limit just as arrays do: a mixed nest at the limit passes, and one
  // more array around it does not.
  const Nest objects = mixed_nest(kMaxDepth);
  EXPECT_TRUE(valid(objects.text));
  EXPECT_FALSE(valid("[" + objects.text + "]"));
}

// The result is exactly 500,000 bytes, 2 * n * n, from a 1,000-byte input. That is below the
// output limit of 16 times the input plus 1 MiB, so this depth must still be indented.
TEST(JsonNesting, IndentDeepNesting) {
  const int n = 500;
  const std::string in = std::string(n, '[') + std::string(n, ']');
  // Line i opens level i+1 with 2*i blanks; the innermost array is empty.
  std::string expected;
  // Stops one level short, because the innermost array is written as "[]" on its own line instead
  // of being opened and closed on two.
  for (int i = 0; i < n - 1; ++i) expected += std::string(2 * i, ' ') + "[\n";
  expected += std::string(2 * (n - 1), ' ') + "[]";
  for (int i = n - 2; i >= 0; --i) expected.append("\n").append(2 * i, ' ').append("]");
  std::string out;
  ASSERT_TRUE(indent(in, out));
  EXPECT_EQ(out.size(), expected.size());
  // Compared as a bool so that a failure does not print two strings of half a megabyte; the size
  // check above gives the first hint.
  EXPECT_TRUE(out == expected);
}

TEST(JsonNesting, IndentationThatWouldExplodeIsRefused) {
  // 2,000 levels in 4 KB would indent to about 8 MB: past 16 times the input
  // plus 1 MiB. The text is valid; only its indented form is refused.
  const int n = 2000;
  const std::string in = std::string(n, '[') + std::string(n, ']');
  EXPECT_TRUE(valid(in));
  std::string out;
  Error err;
  EXPECT_FALSE(indent(in, out, &err));
  EXPECT_NE(err.message.find("demasiado largo"), std::string::npos) << err.message;
  // Compacting adds no bytes, so the size limit on indented output does not stop it. This input
  // has no blanks and comes back unchanged.
  EXPECT_TRUE(compact(in, out));
  EXPECT_EQ(out, in);
  // Many moderately deep values add up the same way.
  std::string many = "[";
  // Each value alone would indent to 180,000 bytes, which is acceptable. Two hundred of them reach
  // about 36 MB, while the input of some 120,000 bytes allows only about 3 MB, so the limit has to
  // apply to the running total and not to the depth.
  for (int i = 0; i < 200; ++i) many += (i ? "," : "") + std::string(300, '[') + std::string(300, ']');
  many += "]";
  EXPECT_FALSE(indent(many, out));
}

// An input and the exact text expected from it, used for both indent and compact. The name only
// labels failures.
struct Pair {
  const char* name;
  std::string in;
  std::string out;
};

// Fixes the layout byte by byte: two blanks per level, one blank after a colon, empty containers
// on one line whatever blanks they held, and no line feed at the end. Numbers and escapes keep
// their spelling, so 1.50 does not become 1.5.
TEST(JsonIndent, HandWrittenOutputs) {
  const std::vector<Pair> kPairs = {
      {"members_keep_order_and_number_text", R"({"b":1,"a":[1.50,1e3,-0,"\u00e9\/"],"c":{}})",
       "{\n"
       "  \"b\": 1,\n"
       "  \"a\": [\n"
       "    1.50,\n"
       "    1e3,\n"
       "    -0,\n"
       "    \"\\u00e9\\/\"\n"
       "  ],\n"
       "  \"c\": {}\n"
       "}"},
      {"empty_containers_with_blanks_inside", " [ { } , [ ] , { \"x\" : [ [\n] ] } ] ",
       "[\n"
       "  {},\n"
       "  [],\n"
       "  {\n"
       "    \"x\": [\n"
       "      []\n"
       "    ]\n"
       "  }\n"
       "]"},
      {"tabs_and_crlf_replaced", "{\r\n\t\"k\" :\t\"v\" ,\r\n\t\"n\":null\r\n}\r\n",
       "{\n"
       "  \"k\": \"v\",\n"
       "  \"n\": null\n"
       "}"},
      {"string_contents_untouched", R"({"a, b":"[ ]{ }: ,","\"q\"":"\\"})",
       "{\n"
       "  \"a, b\": \"[ ]{ }: ,\",\n"
       "  \"\\\"q\\\"\": \"\\\\\"\n"
       "}"},
      {"four_levels", R"([[[["x",true]]],false])",
       "[\n"
       "  [\n"
       "    [\n"
       "      [\n"
       "        \"x\",\n"
       "        true\n"
       "      ]\n"
       "    ]\n"
       "  ],\n"
       "  false\n"
       "]"},
      {"utf8_text", "{\"familia\":\"Chironomidae \xE2\x80\x93 larvas\",\"n\":[12,0.5]}",
       "{\n"
       "  \"familia\": \"Chironomidae \xE2\x80\x93 larvas\",\n"
       "  \"n\": [\n"
       "    12,\n"
       "    0.5\n"
       "  ]\n"
       "}"},
      {"top_level_number", " 1E+400\n", "1E+400"},
      {"top_level_string", "\t\"a  b\" ", "\"a  b\""},
      {"top_level_literal", "null", "null"},
      {"top_level_empty_object", "{ \n }", "{}"},
  };
  for (const Pair& p : kPairs) {
    SCOPED_TRACE(p.name);
    // Starts out non-empty to show that the result replaces the old contents and is not appended
    // to them.
    std::string out = "previous contents";
    Error err;
    ASSERT_TRUE(indent(p.in, out, &err)) << err.message;
    EXPECT_EQ(out, p.out);
  }
}

// The output string may hold the input itself, or a longer earlier result.
TEST(JsonIndent, OutputMayBeTheInputOrReused) {
  std::string s = R"({"a":[1,2],"b":{}})";
  const std::string expected = "{\n  \"a\": [\n    1,\n    2\n  ],\n  \"b\": {}\n}";
  // Input and output are the same string here, so indent must not destroy text it has yet to read.
  // Its result is longer than the input, which makes overwriting in place impossible; compact
  // below covers the shrinking direction.
  ASSERT_TRUE(indent(s, s));
  EXPECT_EQ(s, expected);
  ASSERT_TRUE(compact(s, s));
  EXPECT_EQ(s, R"({"a":[1,2],"b":{}})");
  // The view starts at the '[' in byte 5 and points into the very string passed as output. The
  // comma after the array makes it invalid, so the call must return false. What s holds afterwards
  // is not checked.
  std::string_view tail = std::string_view(s).substr(5);  // "[1,2],..." is not valid on its own
  EXPECT_FALSE(indent(tail, s));

  // A two-byte result must also cut the string down from 5,000 bytes, leaving no old tail.
  std::string out(5000, 'x');
  ASSERT_TRUE(indent("[ ]", out));
  EXPECT_EQ(out, "[]");
}

// nlohmann's ordered_json writes the same layout for data whose numbers it
// prints back unchanged (integers) and whose strings need no escapes, so it
// can check a larger document independently.
TEST(JsonIndent, MatchesNlohmannDumpOnPlainData) {
  // The data stays within what nlohmann prints back unchanged. For i = 0, to_string(-i) gives "0"
  // and not "-0", and the dash in the names is plain UTF-8, which dump does not escape by default.
  std::string doc = R"({"zeta":{"sites":[)";
  for (int i = 0; i < 40; ++i) {
    if (i) doc += ',';
    doc += R"({"id":)" + std::to_string(i * 37) + R"(,"code":"S)" + std::to_string(i) +
           R"(","name":"Arroyo del Medio – tramo )" + std::to_string(i) + R"(","tags":[],"extra":{},)" + R"("ok":)" +
           (i % 2 ? "true" : "false") + R"(,"note":null,"counts":{"b":)" + std::to_string(i) + R"(,"a":[)" +
           std::to_string(-i) + "," + std::to_string(i * 1000) + "]}}";
  }
  doc += R"(]},"alpha":[[],[[]],{"x":{}}]})";
  std::string out;
  ASSERT_TRUE(indent(doc, out));
  // ordered_json keeps members in the order read, so "zeta" stays before "alpha"; the plain json
  // type would sort them and the texts would differ.
  EXPECT_EQ(out, nlohmann::ordered_json::parse(doc).dump(2));
}

// Only blanks between tokens go. Those inside strings stay, even next to an escaped quote or when
// the string looks like punctuation, so the scanner must know where each string ends.
TEST(JsonCompact, HandWrittenOutputs) {
  const std::vector<Pair> kPairs = {
      {"blanks_between_tokens", R"({ "a" : [ 1 , 2.50 , { } ] , "b" : "x y" })", R"({"a":[1,2.50,{}],"b":"x y"})"},
      {"top_level_scalar", "\t\r\n 1e3 \n", "1e3"},
      {"escapes_kept", R"([ "\u00e9" , "\\" , "\/" ])", R"(["\u00e9","\\","\/"])"},
      {"already_compact", R"({"a":[true,false,null,-0]})", R"({"a":[true,false,null,-0]})"},
      {"blanks_inside_strings_kept", "{\"a\\\" b\" :\n\" : , \"}", R"({"a\" b":" : , "})"},
      {"indented_input", "{\n  \"a\": [\n    1,\n    {}\n  ],\n  \"b\": \"c\"\n}", R"({"a":[1,{}],"b":"c"})"},
  };
  for (const Pair& p : kPairs) {
    SCOPED_TRACE(p.name);
    std::string out;
    Error err;
    ASSERT_TRUE(compact(p.in, out, &err)) << err.message;
    EXPECT_EQ(out, p.out);
  }
}

// Every valid text in the tables: the two forms convert into each other, and
// the indented text reads back as the same value.
TEST(JsonRoundTrip, IndentAndCompactInvertEachOther) {
  std::vector<std::string> texts;
  for (const Case& c : cases())
    if (c.ok) texts.push_back(c.text);
  texts.push_back(R"({"b":1,"a":[1.50,1e3,-0,"\u00e9\/"],"c":{}})");
  texts.push_back(" [ { } , [ ] , { \"x\" : [ [\n] ] } ] ");
  // Adds a deep mix of objects and arrays, which the table of cases lacks.
  texts.push_back(mixed_nest(100).text);
  for (const std::string& x : texts) {
    SCOPED_TRACE(printable(x));
    // c is the compact form and i the indented one; ci is i compacted and ic is c indented. ci
    // must equal c and ic must equal i, so neither form depends on the blanks of the text it came
    // from.
    std::string c, i, ci, ic;
    ASSERT_TRUE(compact(x, c));
    ASSERT_TRUE(indent(x, i));
    ASSERT_TRUE(compact(i, ci));
    ASSERT_TRUE(indent(c, ic));
    EXPECT_EQ(ci, c);
    EXPECT_EQ(ic, i);
    // The rows with numbers beyond a double are refused by nlohmann, and parse would throw on
    // them. For those only the text comparisons above apply.
    if (nlohmann::json::accept(x)) {
      EXPECT_EQ(nlohmann::json::parse(i), nlohmann::json::parse(x));
    }
  }
}

TEST(JsonRoundTrip, IndentThenCompactGivesTheCompactInput) {
  for (const char* x :
       {R"({"b":[1,{"c":[]}],"a":"\u00e9"})", R"([[],{},[[{}]],"x",0.10])", "\"s\"", R"({"k":{"k":{"k":{"k":{}}}}})"}) {
    SCOPED_TRACE(x);
    std::string i, ci;
    ASSERT_TRUE(indent(x, i));
    ASSERT_TRUE(compact(i, ci));
    EXPECT_EQ(ci, x);
  }
}

// The string scanner works on blocks of 8 or 16 bytes: put each kind of
// special byte at every position around the block edges.
TEST(JsonStrings, SpecialBytesAtEveryBlockPosition) {
  // A sequence to place inside a string, with the byte of it that must be reported if it is
  // invalid. The last field is unused when ok is true.
  struct Tail {
    std::string bytes;
    bool ok;
    std::size_t bad;  // offending byte, counted from the start of `bytes`
  };
  const std::vector<Tail> tails = {
      {"\xC3\xA9", true, 0},      {"\xE2\x82\xAC", true, 0}, {"\xF0\x9D\x84\x9E", true, 0},
      {R"(\n)", true, 0},         {R"(\u00e9)", true, 0},    {R"(\uD834\uDD1E)", true, 0},
      {"\x01", false, 0},         {"\x1F", false, 0},        {"\x80", false, 0},
      {"\xED\xA0\x80", false, 1}, {R"(\x)", false, 0},       {R"(\uDC00)", false, 0},
      {"\xE2\x82", false, 2},  // the closing quote cuts the sequence
  };
  // Forty letters cover more than two blocks of 16, so each sequence starts at every position in a
  // block and also straddles the edges.
  for (int n = 0; n <= 40; ++n) {
    for (const Tail& t : tails) {
      // The text is a quote, n letters 'a', the bytes under test, n % 7 letters 'b' and a quote.
      // The changing run of 'b' moves the closing quote relative to the blocks; when there is one,
      // a 'b' cuts the unfinished sequence instead of the quote.
      const std::string text = std::string(1, '"').append(n, 'a').append(t.bytes).append(n % 7, 'b').append("\"");
      SCOPED_TRACE(printable(text));
      Error err;
      EXPECT_EQ(valid(text, &err), t.ok);
      if (!t.ok) {
        // The 1 is the opening quote. With n = 15 and an encoded surrogate, whose second byte is
        // the bad one, the error is at 1 + 15 + 1 = 17.
        EXPECT_EQ(err.offset, 1 + n + t.bad);
      }
      std::string out;
      if (t.ok) {
        // The array puts blanks outside the string, so compact has something to drop while copying
        // the string through untouched.
        ASSERT_TRUE(compact("[ " + text + " ]", out));
        EXPECT_EQ(out, "[" + text + "]");
      }
    }
    // With no closing quote, the error must be at the end of the text. This catches a block read
    // that runs past the end or stops short of it.
    const std::string open = std::string(1, '"').append(n, 'a');
    Error err;
    EXPECT_FALSE(valid(open, &err));
    EXPECT_EQ(err.offset, open.size());
  }
}

// Digit runs are also read in blocks: end them at every position.
TEST(JsonNumbers, DigitRunsOfEveryLength) {
  for (int n = 1; n <= 40; ++n) {
    const std::string digits(n, '7');
    SCOPED_TRACE(n);
    // Puts the run in each place digits can occur: integer, fraction and exponent. For n = 1 it is
    // [17,-0.7e-7,97].
    const std::string good = "[1" + digits + ",-0." + digits + "e-" + digits + ",9" + digits + "]";
    std::string out;
    ASSERT_TRUE(compact(good, out));
    EXPECT_EQ(out, good);
    Error err;
    EXPECT_FALSE(valid("[1" + digits + "x]", &err));
    // The bracket and the 1 take bytes 0 and 1, then come n digits, so the 'x' is at 2 + n.
    EXPECT_EQ(err.offset, 2u + n);
    EXPECT_FALSE(valid("[0." + digits + "e]", &err));
    // Here "[0." takes three bytes, then the n digits and the 'e'. The error is at the ']' found
    // where an exponent digit was due, 4 + n.
    EXPECT_EQ(err.offset, 4u + n);
    EXPECT_FALSE(valid("[1" + digits + ".]", &err));
    // The point itself is accepted at 2 + n, and the error falls on the ']' after it.
    EXPECT_EQ(err.offset, 3u + n);
  }
}

TEST(JsonStrings, LongBlankRunsAreDropped) {
  for (int n = 0; n <= 40; ++n) {
    SCOPED_TRACE(n);
    const std::string blanks(n, ' ');
    // Tabs, a CR LF pair and spaces together cover the four blanks JSON allows. For n = 5 this is
    // two tabs, the line end and two spaces, so the kind of blank changes within a run.
    const std::string mixed = std::string(n / 2, '\t') + "\r\n" + std::string(n / 2, ' ');
    std::string out;
    ASSERT_TRUE(compact("[" + blanks + "1" + mixed + "," + blanks + "{" + mixed + "}" + blanks + "]", out));
    EXPECT_EQ(out, "[1,{}]");
    // A form feed inside a long run of blanks is not white space.
    const std::string bad = "[" + blanks + "\f" + blanks + "1]";
    Error err;
    EXPECT_FALSE(valid(bad, &err));
    // The bracket and n blanks come before the form feed, so the error must name that byte and not
    // the start of the run.
    EXPECT_EQ(err.offset, 1u + n);
  }
}

}  // namespace

namespace {

// indentTo hands its output to a callback in pieces and goes on while the callback returns true.
// Joined in order, the pieces must equal what indent builds in one string.
TEST(JsonIndentTo, PiecesMakeTheSameTextAndAWriterCanStopIt) {
  // Long enough to need several pieces.
  std::string in = "{\"sites\":[";
  // Three thousand small objects make an input of about 71,000 bytes.
  for (int i = 0; i < 3000; ++i)
    in.append(i ? "," : "").append("{\"id\":\"s").append(std::to_string(i)).append("\",\"v\":1.50}");
  in += "]}";
  std::string whole;
  ASSERT_TRUE(aquor::json::indent(in, whole));
  std::string pieces;
  int calls = 0;
  EXPECT_TRUE(aquor::json::indentTo(in, [&](std::string_view p) {
    pieces.append(p);
    ++calls;
    return true;
  }));
  EXPECT_EQ(pieces, whole);
  // Without this check, handing over the whole text in a single call would pass too.
  EXPECT_GT(calls, 1);
  // Counts the calls of a writer that accepts the first piece and refuses the second, since ++seen
  // < 2 is false once seen reaches 2. A third call would push the count past 2.
  int seen = 0;
  aquor::json::Error err;
  EXPECT_FALSE(aquor::json::indentTo(
      in, [&](std::string_view) { return ++seen < 2; }, &err));
  EXPECT_EQ(seen, 2) << "nothing more is handed over after a refusal";
  // The input is valid, so the error has to speak of writing, which lets a caller tell a refused
  // write from bad JSON.
  EXPECT_NE(err.message.find("escribir"), std::string::npos) << err.message;
}

}  // namespace
