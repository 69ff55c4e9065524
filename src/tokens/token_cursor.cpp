#include "tokens/token_cursor.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tilefuse {

bool token_cursor::load_window() {
  starts_ = 0;
#if defined(__SSE2__)
  if (text_.size() - at_.offset < window_size)
    return false;
  const char* const p = text_.data() + at_.offset;
  std::uint64_t spaces = 0;
  std::uint64_t line_ends = 0;
  std::uint64_t returns = 0;
  std::uint64_t braces = 0;
  std::uint64_t numerals = 0;
  std::uint64_t points = 0;
  std::uint64_t minus = 0;
  for (unsigned k = 0; k < window_size; k += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
    const auto mask = [&](__m128i m) {
      return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(m))) << k;
    };
    const __m128i point = _mm_cmpeq_epi8(v, _mm_set1_epi8('.'));
    const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('0' - 1)),
                                        _mm_cmplt_epi8(v, _mm_set1_epi8('9' + 1)));
    spaces |= mask(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')));
    line_ends |= mask(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')));
    returns |= mask(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')));
    braces |= mask(
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('{')), _mm_cmpeq_epi8(v, _mm_set1_epi8('}'))));
    numerals |= mask(_mm_or_si128(digit, point));
    points |= mask(point);
    minus |= mask(_mm_cmpeq_epi8(v, _mm_set1_epi8('-')));
  }
  const std::uint64_t texts = ~(spaces | line_ends | returns | braces);
  std::uint64_t starts = (texts & ~(texts << 1)) | braces;
  std::uint64_t last_bytes = (texts & ~(texts >> 1)) | braces;
  // A carriage return may belong to a text or end it, as the byte after it decides.
  if (returns != 0) {
    const std::uint64_t before_return = (returns & -returns) - 1;
    starts &= before_return;
    last_bytes &= before_return;
  }
  // A line end before the first token is a blank line, a token of its own.
  if (starts == 0 || (line_ends & ((starts & -starts) - 1)) != 0)
    return false;
  window_ = at_.offset;
  starts_ = starts;
  last_bytes_ = last_bytes;
  line_ends_ = line_ends;
  braces_ = braces;
  points_ = points;
  // A number is digits and points after an optional "-", which is not all of it; a brace is no
  // number either.
  not_number_ = (texts & ~numerals & ~(minus & starts & ~last_bytes)) | braces;
  return true;
#else
  return false;
#endif
}

}  // namespace tilefuse
