// Where the text of a word or number token ends, and whether it is a number.
//
// The plain rule reads one byte at a time. The reader of the token list uses the fast form,
// which works on blocks of 16 bytes where the processor has SSE2 and answers as the plain rule
// does for every input; it is inline because the reader asks it about every token of the file.
#pragma once

#include <cstddef>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "tokens/string_utils.h"

namespace tilefuse {

// Reads over the text of a word or number token from `p` up to the first byte that ends it:
// " ", "{", "}", "\n", or "\r" directly followed by "\n" (a "\r" alone belongs to the text), or
// `end`. `is_number` tells whether the text passes string_is_num.
const char* plain_token_text_end(const char* p, const char* end, bool& is_number);

// The same as plain_token_text_end, block by block.
inline const char* token_text_end(const char* p, const char* end, bool& is_number);

// Where the text from `p` ends by the plain rule.
const char* plain_text_end(const char* p, const char* end);

// Whether the byte at `p`, before `end`, ends a text by the plain rule.
bool ends_text(const char* p, const char* end);

inline bool is_number_text(const char* p, const char* end) {
  return string_is_num(std::string_view(p, static_cast<std::size_t>(end - p)));
}

namespace token_text_blocks {

#if defined(__SSE2__)
constexpr std::ptrdiff_t block = 16;

// One bit per byte of the 16 at `p`: the bytes that may end a token's text.
inline unsigned delimiters_in_block(const char* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i a =
      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')));
  const __m128i b =
      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('{')), _mm_cmpeq_epi8(v, _mm_set1_epi8('}')));
  const __m128i c = _mm_cmpeq_epi8(v, _mm_set1_epi8('\r'));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), c)));
}

// The number rule for the text of `length` bytes (at most 16) at `p`, with 16 bytes readable
// at `p`: an optional "-", then at least one byte, all digits or points, at most one point.
inline bool is_number_in_block(const char* p, std::ptrdiff_t length) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('0' - 1)),
                                      _mm_cmplt_epi8(v, _mm_set1_epi8('9' + 1)));
  const __m128i dot = _mm_cmpeq_epi8(v, _mm_set1_epi8('.'));
  const unsigned points = static_cast<unsigned>(_mm_movemask_epi8(dot));
  const unsigned numerals = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(digit, dot)));
  const unsigned minus = *p == '-' ? 1u : 0u;
  const unsigned text = length == block ? 0xffffu : (1u << length) - 1;
  const unsigned text_points = points & text;
  return static_cast<unsigned>(length) > minus && ((numerals | minus) & text) == text &&
         (text_points & (text_points - 1)) == 0;
}
#endif

}  // namespace token_text_blocks

// Most texts are short, so a block of 16 bytes usually holds a whole text and the number test
// is a mask comparison; a longer text is tested by the plain rule.
inline const char* token_text_end(const char* p, const char* end, bool& is_number) {
#if defined(__SSE2__)
  using namespace token_text_blocks;
  const char* q = p;
  for (; end - q >= block; q += block) {
    for (unsigned found = delimiters_in_block(q); found != 0; found &= found - 1) {
      const char* d = q + __builtin_ctz(found);
      if (*d == '\r' && (d + 1 == end || d[1] != '\n'))
        continue;  // a carriage return inside the text
      // 16 bytes are readable at p, since p <= q.
      const std::ptrdiff_t length = d - p;
      is_number = length <= block ? is_number_in_block(p, length) : is_number_text(p, d);
      return d;
    }
  }
  // Fewer than 16 bytes are left from q, and none before q ends the text.
  const char* d = plain_text_end(q, end);
  is_number = is_number_text(p, d);
  return d;
#else
  return plain_token_text_end(p, end, is_number);
#endif
}

}  // namespace tilefuse
