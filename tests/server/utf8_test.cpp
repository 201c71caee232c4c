// The server's one UTF-8 reader against the table of well-formed sequences
// in RFC 3629, section 4, at the edges of each row.
#include "utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using aquor::utf8::sequenceAt;

TEST(Utf8, SequenceSizeOrFirstFaultyByte) {
  struct Case {
    const char* name;
    std::string bytes;
    int size, fault;
  } cases[] = {
      // Each row of the table, first and last character.
      {"ascii_nul", std::string(1, '\0'), 1, 0},
      {"ascii_del", "\x7F", 1, 0},
      {"c2_80", "\xC2\x80", 2, 0},
      {"df_bf", "\xDF\xBF", 2, 0},
      {"e0_a0_80", "\xE0\xA0\x80", 3, 0},
      {"e1_80_80", "\xE1\x80\x80", 3, 0},
      {"ec_bf_bf", "\xEC\xBF\xBF", 3, 0},
      {"ed_9f_bf", "\xED\x9F\xBF", 3, 0},  // U+D7FF, last before the surrogates
      {"ee_80_80", "\xEE\x80\x80", 3, 0},  // U+E000, first after them
      {"ef_bf_bf", "\xEF\xBF\xBF", 3, 0},
      {"f0_90_80_80", "\xF0\x90\x80\x80", 4, 0},
      {"f3_bf_bf_bf", "\xF3\xBF\xBF\xBF", 4, 0},
      {"f4_8f_bf_bf", "\xF4\x8F\xBF\xBF", 4, 0},  // U+10FFFF
      // Only the sequence at the start counts.
      {"followed_by_more", "\xC3\xA9z", 2, 0},
      // Bytes that never start a sequence.
      {"lone_continuation", "\x80", 0, 0},
      {"overlong_lead_c0", "\xC0\x80", 0, 0},
      {"overlong_lead_c1", "\xC1\xBF", 0, 0},
      {"lead_f5", "\xF5\x80\x80\x80", 0, 0},
      {"lead_ff", "\xFF", 0, 0},
      // A second byte outside its row's range.
      {"overlong_3", "\xE0\x9F\xBF", 0, 1},
      {"surrogate_d800", "\xED\xA0\x80", 0, 1},
      {"overlong_4", "\xF0\x8F\xBF\xBF", 0, 1},
      {"above_10ffff", "\xF4\x90\x80\x80", 0, 1},
      {"ascii_after_lead", "\xC3z", 0, 1},
      // A later byte that is not a continuation.
      {"third_not_continuation", "\xE2\x82z", 0, 2},
      {"fourth_not_continuation", "\xF0\x9F\x98\xC0", 0, 3},
      // The text ends inside the character: the fault is the end.
      {"cut_after_lead", "\xC3", 0, 1},
      {"cut_after_two_of_three", "\xE2\x82", 0, 2},
      {"cut_after_three_of_four", "\xF0\x9F\x98", 0, 3},
  };
  for (const auto& c : cases) {
    const auto s = sequenceAt(c.bytes, 0);
    EXPECT_EQ(s.size, c.size) << c.name;
    EXPECT_EQ(s.fault, c.fault) << c.name;
  }
}

TEST(Utf8, ReadsAtAnOffsetWithinTheText) {
  const std::string text = "a\xE2\x82\xAC\xE2\x82";  // "a€" then a cut "€"
  EXPECT_EQ(sequenceAt(text, 0).size, 1);
  EXPECT_EQ(sequenceAt(text, 1).size, 3);
  EXPECT_EQ(sequenceAt(text, 4).size, 0);
  EXPECT_EQ(sequenceAt(text, 4).fault, 2);
}

}  // namespace
