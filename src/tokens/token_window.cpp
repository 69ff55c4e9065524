#include "tokens/token_window.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tilefuse {
namespace {

// The runs of `texts` that begin at a bit of `starts` as the masks of all of them at once. Adding
// a run's first bit to a mask of some of its bits carries through the run's lowest bits and stops
// at the first bit the mask lacks, which it sets; a run the mask holds whole carries out into the
// byte after it, outside every run.
//
// A number is digits and points after an optional "-" that is not all of it, with one point at
// most. Its bytes without the points carry up to its first point, so that its other points are
// seen; then its bytes that may stand in a number carry out past its end.
std::uint64_t after_numbers(std::uint64_t texts, std::uint64_t starts, std::uint64_t last_bytes,
                            std::uint64_t numerals, std::uint64_t points, std::uint64_t minus) {
  const std::uint64_t first_points = ((texts & ~points) + starts) & points;
  const std::uint64_t leading_minus = minus & starts & ~last_bytes;
  const std::uint64_t in_number = texts & (numerals | leading_minus) & ~(points & ~first_points);
  return (in_number + starts) & ~texts;
}

}  // namespace

bool classify_window(std::string_view text, std::size_t offset, token_window& w) {
#if defined(__SSE2__)
  if (text.size() - offset < token_window::size)
    return false;
  const char* const p = text.data() + offset;
  std::uint64_t spaces = 0;
  std::uint64_t line_ends = 0;
  std::uint64_t returns = 0;
  std::uint64_t braces = 0;
  std::uint64_t numerals = 0;
  std::uint64_t points = 0;
  std::uint64_t minus = 0;
  for (unsigned k = 0; k < token_window::size; k += 16) {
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
  w.starts = starts;
  w.last_bytes = last_bytes;
  w.line_ends = line_ends;
  w.braces = braces;
  w.after_numbers = after_numbers(texts, starts & ~braces, last_bytes, numerals, points, minus);
  return true;
#else
  (void)text;
  (void)offset;
  (void)w;
  return false;
#endif
}

}  // namespace tilefuse
