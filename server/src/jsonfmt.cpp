// Value-preserving JSON scanner: one pass per call, no recursion, no tree.
//
// The scanner walks the text with a small state machine (value, key, after a
// value) and a bit stack that says whether each open container is an object or
// an array. Output is produced by copying "runs" of the input: the bytes from
// `run` up to the current position are copied with one memcpy whenever white
// space has to be dropped or indentation inserted, so strings, numbers and
// literals are never copied byte by byte.
//
// String bodies are scanned 16 bytes at a time with SSE2 (8 at a time with a
// portable SWAR fallback) looking for '"', '\\', control bytes and bytes
// >= 0x80; only the latter go through the exact UTF-8 check.
//
// What we accept is what nlohmann::json::accept accepts, except:
//  - numbers beyond the range of a double are valid here (we keep the text;
//    nlohmann refuses them as "number overflow");
//  - a leading UTF-8 byte order mark is refused (nlohmann skips it);
//  - nesting deeper than kMaxDepth is refused (nlohmann has no limit);
//  - a NUL byte is refused everywhere (nlohmann takes a NUL where a token
//    starts as the end of the text, so it accepts "[1]" followed by a NUL and
//    any garbage).

#include "jsonfmt.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "platform.h"
#include "utf8.h"

#if !defined(AQUOR_JSON_NO_SIMD) && (defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2))
#define AQUOR_JSON_SSE2 1
#include <emmintrin.h>
#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#endif
#endif

#if defined(__GNUC__) || defined(__clang__)
#define AQUOR_LIKELY(x) __builtin_expect(!!(x), 1)
#define AQUOR_UNLIKELY(x) __builtin_expect(!!(x), 0)
#define AQUOR_NOINLINE __attribute__((noinline))
#else
#define AQUOR_LIKELY(x) (x)
#define AQUOR_UNLIKELY(x) (x)
#define AQUOR_NOINLINE
#endif

namespace aquor::json {
namespace {

#ifdef AQUOR_JSON_SSE2
// Index of the lowest set bit; mask is never 0.
inline int first_bit(unsigned mask) {
#if defined(_MSC_VER) && !defined(__clang__)
  unsigned long i;
  _BitScanForward(&i, mask);
  return static_cast<int>(i);
#else
  return __builtin_ctz(mask);
#endif
}
#endif

enum class Mode { kValidate, kIndent, kCompact };

// Short Spanish descriptions; the offset is added when the message is built.
namespace msg {
constexpr const char* kEndOfText = "fin inesperado del texto";
constexpr const char* kValue = "se esperaba un valor";
constexpr const char* kKey = "se esperaba una clave entre comillas";
constexpr const char* kColon = "se esperaba ':'";
constexpr const char* kCommaObject = "se esperaba ',' o '}'";
constexpr const char* kCommaArray = "se esperaba ',' o ']'";
constexpr const char* kTrailing = "texto sobrante tras el valor";
constexpr const char* kBom = "marca de orden de bytes (BOM) no admitida";
constexpr const char* kDepth = "anidamiento demasiado profundo";
constexpr const char* kTooLong = "anidamiento demasiado profundo: el texto sangrado sería demasiado largo";
constexpr const char* kWrite = "no se pudo escribir la salida";
constexpr const char* kUnterminated = "cadena sin cerrar";
constexpr const char* kControl = "carácter de control sin escapar en una cadena";
constexpr const char* kEscape = "secuencia de escape no válida";
constexpr const char* kHex = "\\u debe ir seguido de cuatro dígitos hexadecimales";
constexpr const char* kHighSurrogate = "sustituto alto sin sustituto bajo a continuación";
constexpr const char* kLowSurrogate = "sustituto bajo sin sustituto alto delante";
constexpr const char* kUtf8 = "UTF-8 no válido";
constexpr const char* kLeadingZero = "número con ceros a la izquierda";
constexpr const char* kDigit = "se esperaba un dígito";
constexpr const char* kLiteral = "literal no válido";
}  // namespace msg

struct Fail {
  const char* at = nullptr;
  const char* what = nullptr;
};

// '\n' followed by enough blanks for the deepest allowed line.
constexpr auto kNewlineIndent = [] {
  std::array<char, 1 + 2 * static_cast<std::size_t>(kMaxDepth)> a{};
  a[0] = '\n';
  for (std::size_t i = 1; i < a.size(); ++i) a[i] = ' ';
  return a;
}();

inline bool is_ws(unsigned char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
inline bool is_digit(unsigned char c) { return static_cast<unsigned>(c - '0') < 10u; }

AQUOR_NOINLINE const char* skip_ws_slow(const char* p, const char* end) {
#ifdef AQUOR_JSON_SSE2
  // Indented files have long runs of blanks after each line feed.
  const __m128i sp = _mm_set1_epi8(' ');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i tab = _mm_set1_epi8('\t');
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i ws = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, sp), _mm_cmpeq_epi8(v, lf)),
                                    _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, tab)));
    const unsigned other = ~static_cast<unsigned>(_mm_movemask_epi8(ws)) & 0xFFFFu;
    if (other) return p + first_bit(other);
    p += 16;
  }
#endif
  while (p < end && is_ws(static_cast<unsigned char>(*p))) ++p;
  return p;
}

inline const char* skip_ws(const char* p, const char* end) {
  if (AQUOR_LIKELY(p < end) && static_cast<unsigned char>(*p) > ' ') return p;
  return skip_ws_slow(p, end);
}

inline int hex_value(unsigned char c) {
  if (static_cast<unsigned>(c - '0') < 10u) return c - '0';
  c |= 0x20;
  if (static_cast<unsigned>(c - 'a') < 6u) return c - 'a' + 10;
  return -1;
}

// Reads the four hex digits after "\u"; p points at the first digit.
inline int read_hex4(const char* p, const char* end) {
  if (end - p < 4) return -1;
  int v = 0;
  for (int i = 0; i < 4; ++i) {
    const int h = hex_value(static_cast<unsigned char>(p[i]));
    if (h < 0) return -1;
    v = (v << 4) | h;
  }
  return v;
}

// Checks one UTF-8 sequence that starts with a byte >= 0x80. Returns the
// position after it, or nullptr with the offending byte in f (the end of the
// text when it ends inside the character).
const char* check_utf8(const char* p, const char* end, Fail& f) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  const utf8::Sequence s = utf8::sequenceAt(u, static_cast<std::size_t>(end - p));
  if (AQUOR_LIKELY(s.size > 0)) return p + s.size;
  const char* at = p + s.fault;
  f = {at, at == end ? msg::kUnterminated : msg::kUtf8};
  return nullptr;
}

#ifndef AQUOR_JSON_SSE2
// True when any of the 8 bytes is '"', '\\', < 0x20 or >= 0x80. Each test is
// exact for "some byte matches" (the borrow can only mark extra bytes above a
// real match), so a clean block is never reported and a dirty one never missed;
// the caller then finds the byte with the table.
inline bool swar_special(std::uint64_t x) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  const std::uint64_t q = x ^ (kOnes * '"');
  const std::uint64_t b = x ^ (kOnes * '\\');
  const std::uint64_t has_quote = (q - kOnes) & ~q;
  const std::uint64_t has_bslash = (b - kOnes) & ~b;
  const std::uint64_t has_ctl = (x - kOnes * 0x20) & ~x;
  return ((has_quote | has_bslash | has_ctl) & kHigh) != 0 || (x & kHigh) != 0;
}
#endif

constexpr auto kStringSpecial = [] {
  std::array<bool, 256> t{};
  for (int c = 0; c < 0x20; ++c) t[c] = true;
  for (int c = 0x80; c < 0x100; ++c) t[c] = true;
  t['"'] = true;
  t['\\'] = true;
  return t;
}();

#ifdef AQUOR_JSON_SSE2
// Bit i set when byte i of the block is '"', '\\', a control byte or >= 0x80.
inline unsigned string_special_mask(const char* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  // Signed compare: bytes >= 0x80 are negative, so "< 0x20" catches both
  // control bytes and the bytes of any multi-byte sequence.
  const __m128i m =
      _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))),
                   _mm_cmplt_epi8(v, _mm_set1_epi8(0x20)));
  return static_cast<unsigned>(_mm_movemask_epi8(m));
}
#endif

// Scans a string body; p points just after the opening quote. Returns the
// position after the closing quote, or nullptr with f set.
AQUOR_NOINLINE const char* scan_string_slow(const char* p, const char* end, Fail& f) {
  for (;;) {
#ifdef AQUOR_JSON_SSE2
    while (end - p >= 16) {
      const unsigned mask = string_special_mask(p);
      if (mask) {
        p += first_bit(mask);
        goto special;
      }
      p += 16;
    }
#else
    while (end - p >= 8) {
      std::uint64_t x;
      std::memcpy(&x, p, 8);
      if (swar_special(x)) break;
      p += 8;
    }
#endif
    while (p < end && !kStringSpecial[static_cast<unsigned char>(*p)]) ++p;
    if (p == end) {
      f = {end, msg::kUnterminated};
      return nullptr;
    }
#ifdef AQUOR_JSON_SSE2
  special:
#endif
    const auto c = static_cast<unsigned char>(*p);
    if (c == '"') return p + 1;
    if (c == '\\') {
      if (end - p < 2) {
        f = {end, msg::kUnterminated};
        return nullptr;
      }
      switch (p[1]) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't': p += 2; continue;
        case 'u': {
          const int cp = read_hex4(p + 2, end);
          if (cp < 0) {
            f = {p, msg::kHex};
            return nullptr;
          }
          if (cp >= 0xDC00 && cp <= 0xDFFF) {
            f = {p, msg::kLowSurrogate};
            return nullptr;
          }
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            // The low half must follow at once as another \u escape.
            const char* q = p + 6;
            if (end - q < 2 || q[0] != '\\' || q[1] != 'u') {
              f = {p, msg::kHighSurrogate};
              return nullptr;
            }
            const int lo = read_hex4(q + 2, end);
            if (lo < 0) {
              f = {q, msg::kHex};
              return nullptr;
            }
            if (lo < 0xDC00 || lo > 0xDFFF) {
              f = {p, msg::kHighSurrogate};
              return nullptr;
            }
            p = q + 6;
            continue;
          }
          p += 6;
          continue;
        }
        default: f = {p, msg::kEscape}; return nullptr;
      }
    }
    if (c < 0x20) {
      f = {p, msg::kControl};
      return nullptr;
    }
    p = check_utf8(p, end, f);
    if (!p) return nullptr;
  }
}

// Most keys and values are short plain text: settle them inline.
inline const char* scan_string(const char* p, const char* end, Fail& f) {
#ifdef AQUOR_JSON_SSE2
  if (AQUOR_LIKELY(end - p >= 16)) {
    const unsigned mask = string_special_mask(p);
    if (mask) {
      const char* q = p + first_bit(mask);
      if (AQUOR_LIKELY(*q == '"')) return q + 1;
      return scan_string_slow(q, end, f);
    }
    return scan_string_slow(p + 16, end, f);
  }
#endif
  return scan_string_slow(p, end, f);
}

// Position of the first byte at or after p that is not an ASCII digit.
inline const char* skip_digits(const char* p, const char* end) {
#ifdef AQUOR_JSON_SSE2
  while (AQUOR_LIKELY(end - p >= 16)) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i digit =
        _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('0' - 1)), _mm_cmplt_epi8(v, _mm_set1_epi8('9' + 1)));
    const unsigned other = ~static_cast<unsigned>(_mm_movemask_epi8(digit)) & 0xFFFFu;
    if (other) return p + first_bit(other);
    p += 16;
  }
#endif
  while (p < end && is_digit(static_cast<unsigned char>(*p))) ++p;
  return p;
}

// Scans a number starting at p ('-' or a digit). Returns the position after it.
inline const char* scan_number(const char* p, const char* end, Fail& f) {
  if (*p == '-') {
    ++p;
    if (p == end || !is_digit(static_cast<unsigned char>(*p))) {
      f = {p, msg::kDigit};
      return nullptr;
    }
  }
  if (*p == '0') {
    ++p;
    if (p < end && is_digit(static_cast<unsigned char>(*p))) {
      f = {p - 1, msg::kLeadingZero};
      return nullptr;
    }
  } else {
    p = skip_digits(p + 1, end);
  }
  if (p < end && *p == '.') {
    ++p;
    if (p == end || !is_digit(static_cast<unsigned char>(*p))) {
      f = {p, msg::kDigit};
      return nullptr;
    }
    p = skip_digits(p + 1, end);
  }
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    if (p < end && (*p == '+' || *p == '-')) ++p;
    if (p == end || !is_digit(static_cast<unsigned char>(*p))) {
      f = {p, msg::kDigit};
      return nullptr;
    }
    p = skip_digits(p + 1, end);
  }
  return p;
}

inline const char* scan_literal(const char* p, const char* end, const char* word, std::size_t n, Fail& f) {
  const std::size_t avail = static_cast<std::size_t>(end - p);
  for (std::size_t i = 0; i < n; ++i) {
    if (i >= avail) {
      f = {end, msg::kEndOfText};
      return nullptr;
    }
    if (p[i] != word[i]) {
      f = {p + i, msg::kLiteral};
      return nullptr;
    }
  }
  return p + n;
}

// Output for indent and compact. Small pieces are gathered in a buffer that
// stays in the first-level cache and go to the string with one append per
// 16 KiB, so the string's memory is written once, by memcpy, and never
// zero-filled first. The string's capacity is reserved up front (reserving
// does not touch the pages) and reused when the caller passes the same string
// again.
class Sink {
 public:
  // With a writer the output goes to it in pieces of up to 16 KiB and `out`
  // is not used.
  Sink(std::string& out, std::string_view in, std::size_t estimate, std::size_t limit, const Writer* writer)
      : dst_(&out), src_end_(in.data() + in.size()), limit_(limit), writer_(writer) {
    if (writer_) return;
    // Writing into `out` while reading `in` from it would destroy the input.
    const auto b = reinterpret_cast<std::uintptr_t>(out.data());
    const auto i = reinterpret_cast<std::uintptr_t>(in.data());
    if (i < b + out.capacity() + 1 && b < i + in.size()) dst_ = &tmp_;
    dst_->clear();
    dst_->reserve(estimate);
    advise_huge_pages(*dst_);
  }

  // Copies n input bytes starting at s.
  void put(const char* s, std::size_t n) {
    if (AQUOR_LIKELY(room() >= n + kSlack)) {
      // Short runs (a key, a number) are copied with two fixed 16-byte moves,
      // which may write past the run into the slack; the next write covers it.
      if (n <= 32 && src_end_ - s >= 32) {
        std::memcpy(o_, s, 16);
        std::memcpy(o_ + 16, s + 16, 16);
      } else {
        std::memcpy(o_, s, n);
      }
      o_ += n;
      return;
    }
    put_long(s, n);
  }

  void put_byte(char c) {
    if (AQUOR_UNLIKELY(room() < 1 + kSlack)) flush();
    *o_++ = c;
  }

  // A line feed and 2 * level blanks.
  void newline(int level) {
    const std::size_t n = 1 + 2 * static_cast<std::size_t>(level);
#ifdef AQUOR_JSON_SSE2
    if (AQUOR_LIKELY(room() >= n + kSlack)) {
      const __m128i blanks = _mm_set1_epi8(' ');
      o_[0] = '\n';
      for (std::size_t i = 1; i < n; i += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(o_ + i), blanks);
      o_ += n;
      return;
    }
#endif
    put_long(kNewlineIndent.data(), n);
  }

  // False when the output would have passed its limit.
  bool finish(std::string& out) {
    flush();
    if (over_ || failed_) return false;
    if (!writer_ && dst_ != &out) out.swap(*dst_);
    return true;
  }
  bool writeFailed() const { return failed_; }

 private:
  static constexpr std::size_t kBuf = 16384;
  static constexpr std::size_t kSlack = 32;

  std::size_t room() const { return static_cast<std::size_t>(buf_ + kBuf - o_); }

  // Past the limit nothing more is kept; the scan still runs to the end of
  // the input, which bounds its time.
  void flush() {
    emit(buf_, static_cast<std::size_t>(o_ - buf_));
    o_ = buf_;
  }
  void emit(const char* s, std::size_t n) {
    if (written_ + n > limit_) over_ = true;
    if (over_ || failed_) return;
    written_ += n;
    if (writer_) {
      if (n > 0 && !(*writer_)(std::string_view(s, n))) failed_ = true;
    } else {
      dst_->append(s, n);
    }
  }
  AQUOR_NOINLINE void put_long(const char* s, std::size_t n) {
    flush();
    if (n >= kBuf / 2) {
      emit(s, n);
    } else {
      std::memcpy(o_, s, n);
      o_ += n;
    }
  }

  // Big outputs (8 MiB and more) ask for big pages for the string's own
  // buffer: see platform::adviseLargePages.
  static void advise_huge_pages(std::string& s) {
    constexpr std::size_t kBig = std::size_t{8} << 20;
    if (s.capacity() >= kBig) platform::adviseLargePages(s.data(), s.capacity());
  }

  std::string* dst_;
  const char* src_end_;
  std::size_t limit_;
  const Writer* writer_;
  std::size_t written_ = 0;
  bool over_ = false;
  bool failed_ = false;
  std::string tmp_;
  char* o_ = buf_;
  char buf_[kBuf];
};

template <Mode M>
bool scan(std::string_view in, std::string* out, Error* err, const Writer* writer = nullptr) {
  const char* const begin = in.data();
  const char* const end = begin + in.size();
  const char* p = begin;
  Fail f;

  // Compact output is never longer than the input; indented output of a
  // typical compact data file is about twice as long. `valid` writes nothing.
  std::string unused;
  const std::size_t estimate = M == Mode::kIndent ? 2 * in.size() + 4096 : M == Mode::kCompact ? in.size() : 0;
  // Deep nesting makes indentation grow with the square of the depth: a
  // hostile text of a few kilobytes could ask for gigabytes. Real data stay
  // far below this bound (a compact state indents to about twice its size).
  const std::size_t limit = M == Mode::kIndent ? kMaxIndentGrowth * in.size() + (std::size_t{1} << 20) : in.size() + 16;
  Sink sink(out ? *out : unused, in, estimate, limit, writer);

  const char* run = begin;  // start of the input bytes not yet copied

  // Copies the pending run up to `at`, then drops the white space [at, to).
  auto drop = [&](const char* at, const char* to) {
    if constexpr (M != Mode::kValidate) {
      if (at != to) {
        sink.put(run, static_cast<std::size_t>(at - run));
        run = to;
      }
    }
  };
  // Indent only: copies the pending run up to `at`, then a line feed and the
  // indentation for `level`.
  auto newline = [&](const char* at, int level) {
    if constexpr (M == Mode::kIndent) {
      sink.put(run, static_cast<std::size_t>(at - run));
      sink.newline(level);
      run = at;
    }
  };

  // Open containers: bit set = object. `in_object` caches the top bit.
  std::array<std::uint64_t, (kMaxDepth + 64) / 64> kinds{};
  int depth = 0;
  bool in_object = false;
  const char* q;

  if (end - p >= 3 && static_cast<unsigned char>(p[0]) == 0xEF && static_cast<unsigned char>(p[1]) == 0xBB &&
      static_cast<unsigned char>(p[2]) == 0xBF) {
    f = {p, msg::kBom};
    goto fail;
  }
  p = skip_ws(p, end);
  run = p;  // leading white space is dropped

value:
  if (AQUOR_UNLIKELY(p == end)) {
    f = {end, msg::kEndOfText};
    goto fail;
  }
  switch (*p) {
    case '"':
      p = scan_string(p + 1, end, f);
      if (!p) goto fail;
      goto after_value;
    case '{':
    case '[': {
      const bool obj = *p == '{';
      if (AQUOR_UNLIKELY(depth >= kMaxDepth)) {
        f = {p, msg::kDepth};
        goto fail;
      }
      ++p;
      q = skip_ws(p, end);
      if (q < end && *q == (obj ? '}' : ']')) {
        drop(p, q);  // "{ }" is written "{}"
        p = q + 1;
        goto after_value;
      }
      if (obj) {
        kinds[static_cast<unsigned>(depth) >> 6] |= std::uint64_t{1} << (depth & 63);
      } else {
        kinds[static_cast<unsigned>(depth) >> 6] &= ~(std::uint64_t{1} << (depth & 63));
      }
      ++depth;
      in_object = obj;
      newline(p, depth);
      drop(p, q);
      p = q;
      if (obj) goto key;
      goto value;
    }
    case '-':
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
      p = scan_number(p, end, f);
      if (!p) goto fail;
      goto after_value;
    case 't':
      p = scan_literal(p, end, "true", 4, f);
      if (!p) goto fail;
      goto after_value;
    case 'f':
      p = scan_literal(p, end, "false", 5, f);
      if (!p) goto fail;
      goto after_value;
    case 'n':
      p = scan_literal(p, end, "null", 4, f);
      if (!p) goto fail;
      goto after_value;
    default: f = {p, msg::kValue}; goto fail;
  }

key:
  // p is at the first byte after white space.
  if (AQUOR_UNLIKELY(p == end)) {
    f = {end, msg::kEndOfText};
    goto fail;
  }
  if (AQUOR_UNLIKELY(*p != '"')) {
    f = {p, msg::kKey};
    goto fail;
  }
  p = scan_string(p + 1, end, f);
  if (!p) goto fail;
  q = skip_ws(p, end);
  drop(p, q);
  if (AQUOR_UNLIKELY(q == end || *q != ':')) {
    f = {q, q == end ? msg::kEndOfText : msg::kColon};
    goto fail;
  }
  ++q;
  if constexpr (M == Mode::kIndent) {
    sink.put(run, static_cast<std::size_t>(q - run));
    sink.put_byte(' ');
    run = q;
  }
  p = skip_ws(q, end);
  drop(q, p);
  goto value;

after_value:
  q = skip_ws(p, end);
  if (depth == 0) {
    if (q != end) {
      f = {q, msg::kTrailing};
      goto fail;
    }
    if constexpr (M != Mode::kValidate) {
      sink.put(run, static_cast<std::size_t>(p - run));  // trailing white space is dropped
      if (!sink.finish(*out)) {
        f = {end, sink.writeFailed() ? msg::kWrite : msg::kTooLong};
        goto fail;
      }
    }
    return true;
  }
  drop(p, q);
  if (AQUOR_UNLIKELY(q == end)) {
    f = {end, msg::kEndOfText};
    goto fail;
  }
  if (*q == ',') {
    ++q;
    newline(q, depth);
    p = skip_ws(q, end);
    drop(q, p);
    if (in_object) goto key;
    goto value;
  }
  if (*q == (in_object ? '}' : ']')) {
    --depth;
    newline(q, depth);
    if (depth > 0) {
      const int top = depth - 1;
      in_object = (kinds[static_cast<unsigned>(top) >> 6] >> (top & 63)) & 1;
    }
    p = q + 1;
    goto after_value;
  }
  f = {q, in_object ? msg::kCommaObject : msg::kCommaArray};

fail:
  if (err) {
    err->cause = f.what == msg::kWrite                                ? Error::Cause::output
                 : (f.what == msg::kTooLong || f.what == msg::kDepth) ? Error::Cause::nesting
                                                                      : Error::Cause::syntax;
    err->offset = static_cast<std::size_t>(f.at - begin);
    err->message = "JSON inválido en el byte " + std::to_string(err->offset) + ": " + f.what;
  }
  return false;
}

}  // namespace

bool valid(std::string_view in, Error* err) { return scan<Mode::kValidate>(in, nullptr, err); }

bool indent(std::string_view in, std::string& out, Error* err) { return scan<Mode::kIndent>(in, &out, err); }

bool indentTo(std::string_view in, const Writer& write, Error* err) {
  std::string unused;
  return scan<Mode::kIndent>(in, &unused, err, &write);
}

bool compact(std::string_view in, std::string& out, Error* err) { return scan<Mode::kCompact>(in, &out, err); }

}  // namespace aquor::json
