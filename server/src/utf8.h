// The one reading of UTF-8 in the server (RFC 3629: no overlong forms, no
// encoded surrogates, nothing above U+10FFFF). Inline, because the JSON
// scanner calls it for every byte >= 0x80 inside a string.
#pragma once

#include <cstddef>
#include <string_view>

namespace aquor::utf8 {

// What one sequence is: `size` bytes long when valid (1 for ASCII), otherwise
// `size` is 0 and `fault` is the offset of the first byte that does not fit.
// A fault equal to the bytes available means the text ended inside the
// character.
struct Sequence {
  int size;
  int fault;
};

// The sequence at `p`, of which `avail` (at least 1) bytes can be read.
inline Sequence sequenceAt(const unsigned char* p, std::size_t avail) {
  const unsigned char b0 = p[0];
  if (b0 < 0x80) return {1, 0};
  int len;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return {0, 0};
  }
  if (avail < 2 || p[1] < lo || p[1] > hi) return {0, 1};
  for (int i = 2; i < len; ++i) {
    if (avail <= static_cast<std::size_t>(i) || (p[i] & 0xC0) != 0x80) return {0, i};
  }
  return {len, 0};
}

// The sequence at s[i] (i < s.size()).
inline Sequence sequenceAt(std::string_view s, std::size_t i) {
  return sequenceAt(reinterpret_cast<const unsigned char*>(s.data() + i), s.size() - i);
}

// True for the second, third or fourth byte of a sequence.
inline bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace aquor::utf8
