#include "tokens/token_list.h"

#include <array>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "tokens/string_utils.h"

namespace tilefuse {
namespace {

// Character classes for reading a token's text in one pass.
enum : unsigned char {
  ends_text = 1,    // " ", "{", "}", "\n", and "\r" when a "\n" follows
  not_numeric = 2,  // neither a digit nor "."
  point = 4,
};

constexpr std::array<unsigned char, 256> make_classes() {
  std::array<unsigned char, 256> c{};
  for (int i = 0; i < 256; ++i)
    c[i] = not_numeric;
  for (int i = '0'; i <= '9'; ++i)
    c[i] = 0;
  c['.'] = point;
  c[' '] = c['{'] = c['}'] = c['\n'] = c['\r'] = ends_text | not_numeric;
  return c;
}
constexpr std::array<unsigned char, 256> classes = make_classes();

// Scalar form of text_end, for the last bytes of the text and for texts longer than a block.
bool is_number_text(const char* p, const char* end) {
  if (p < end && *p == '-')
    ++p;
  if (p == end)
    return false;
  int points = 0;
  for (; p < end; ++p) {
    const unsigned char k = classes[static_cast<unsigned char>(*p)];
    if (k & not_numeric)
      return false;
    points += k == point;
  }
  return points <= 1;
}

const char* scalar_text_end(const char* p, const char* end) {
  for (; p < end; ++p) {
    if ((classes[static_cast<unsigned char>(*p)] & ends_text) &&
        (*p != '\r' || (p + 1 < end && p[1] == '\n')))
      break;
  }
  return p;
}

#if defined(__SSE2__)
constexpr std::ptrdiff_t block = 16;

// One bit per byte of the 16 at `p`: the bytes that may end a token's text.
unsigned delimiters_in_block(const char* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i a =
      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')));
  const __m128i b =
      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('{')), _mm_cmpeq_epi8(v, _mm_set1_epi8('}')));
  const __m128i c = _mm_cmpeq_epi8(v, _mm_set1_epi8('\r'));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), c)));
}

// Digits and points among the 16 bytes at `p`, and the points alone.
void numerals_in_block(const char* p, unsigned& numerals, unsigned& points) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('0' - 1)),
                                      _mm_cmplt_epi8(v, _mm_set1_epi8('9' + 1)));
  const __m128i dot = _mm_cmpeq_epi8(v, _mm_set1_epi8('.'));
  points = static_cast<unsigned>(_mm_movemask_epi8(dot));
  numerals = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(digit, dot)));
}
#endif

// Reads over the text of a word or number token from `p` (not a brace) and tells whether it
// is a number: an optional "-", then digits with at most one ".". Most texts are short, so a
// block of 16 bytes usually holds a whole text and the number test is a mask comparison.
const char* text_end(const char* p, const char* end, bool& is_number) {
#if defined(__SSE2__)
  const char* q = p;
  while (end - q >= block) {
    unsigned found = delimiters_in_block(q);
    while (found != 0) {
      const char* d = q + __builtin_ctz(found);
      if (*d != '\r' || (d + 1 < end && d[1] == '\n')) {
        const std::ptrdiff_t length = d - p;
        if (length <= block && end - p >= block) {
          unsigned numerals, points;
          numerals_in_block(p, numerals, points);
          const unsigned minus = *p == '-' ? 1u : 0u;
          const unsigned text = length == block ? 0xffffu : (1u << length) - 1;
          const unsigned text_points = points & text;
          is_number = static_cast<unsigned>(length) > minus &&
                      ((numerals | minus) & text) == text && (text_points & (text_points - 1)) == 0;
        } else {
          is_number = is_number_text(p, d);
        }
        return d;
      }
      found &= found - 1;  // a carriage return inside the text
    }
    q += block;
  }
  const char* d = scalar_text_end(q, end);
#else
  const char* d = scalar_text_end(p, end);
#endif
  is_number = is_number_text(p, d);
  return d;
}

const char* skip_spaces(const char* p, const char* end) {
  while (p < end && *p == ' ')
    ++p;
  return p;
}

// The length of the line end at `p` (1 for "\n", 2 for "\r\n"), or 0 when there is none.
int line_end_at(const char* p, const char* end) {
  if (*p == '\n')
    return 1;
  return *p == '\r' && p + 1 < end && p[1] == '\n' ? 2 : 0;
}

// Moves `p` (at the start of a line) past the blank lines that follow, adding one line end for
// each. A last line of spaces without a line end is passed over and adds none: it is lost.
const char* fold_blank_lines(const char* p, const char* end, std::int32_t& line_number,
                             std::int32_t& line_ends) {
  for (;;) {
    const char* q = skip_spaces(p, end);
    if (q == end)
      return q;
    int length = line_end_at(q, end);
    if (length == 0)
      return p;
    p = q + length;
    ++line_number;
    ++line_ends;
  }
}

}  // namespace

bool read_token(std::string_view s, bool condensed, token_position& at, token& t) {
  const char* const begin = s.data();
  const char* const end = begin + s.size();
  const char* const from = begin + at.offset;
  const char* p = skip_spaces(from, end);
  if (p == end)
    return false;
  std::int32_t line = at.line_number;
  t.line_number = line;

  if (int length = line_end_at(p, end)) {  // a blank line: only ever met at the start of a line
    t.text = std::string_view(p, 0);
    t.kind = null_token;
    t.leading_spaces = 0;
    t.line_ends = 1;
    p += length;
    ++line;
    if (condensed)
      p = fold_blank_lines(p, end, line, t.line_ends);
    at = {static_cast<std::size_t>(p - begin), line};
    return true;
  }

  const char* const start = p;
  if (*p == '{' || *p == '}') {
    ++p;
    t.kind = brace_token;
  } else {
    bool is_number;
    p = text_end(p, end, is_number);
    t.kind = is_number ? number_token : word_token;
  }
  t.text = std::string_view(start, static_cast<std::size_t>(p - start));
  t.leading_spaces = static_cast<std::int32_t>(start - from);
  t.line_ends = 0;

  // Spaces that end the line are dropped with it; spaces before a further token on the same
  // line are that token's leading spaces.
  const char* q = skip_spaces(p, end);
  if (q == end) {  // a last line without a line end gets one
    t.line_ends = 1;
    p = end;
  } else if (int length = line_end_at(q, end)) {
    t.line_ends = 1;
    p = q + length;
    ++line;
    if (condensed)
      p = fold_blank_lines(p, end, line, t.line_ends);
  }
  at = {static_cast<std::size_t>(p - begin), line};
  return true;
}

token_list::token_list(std::string text, std::int32_t first_line_number)
    : text_(std::make_unique<const std::string>(std::move(text))), front_{0, first_line_number} {}

bool token_list::is_end(token_position at) const {
  std::string_view s = *text_;
  return skip_spaces(s.data() + at.offset, s.data() + s.size()) == s.data() + s.size();
}

std::vector<token> tokenize(std::string_view text, std::int32_t line_number) {
  std::vector<token> chain;
  token_position at{0, line_number};
  token t;
  while (read_token(text, false, at, t)) {
    t.line_number = line_number;
    chain.push_back(t);
  }
  if (chain.empty())
    chain.push_back(token{std::string_view(""), 1, 0, line_number, null_token});
  return chain;
}

}  // namespace tilefuse
