#include "tokens/token_window.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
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

// The bytes of the window that the masks are made from, one bit a byte.
struct byte_classes {
  std::uint64_t spaces = 0;
  std::uint64_t line_ends = 0;
  std::uint64_t returns = 0;
  std::uint64_t braces = 0;
  std::uint64_t numerals = 0;  // digits and points
  std::uint64_t points = 0;
  std::uint64_t minus = 0;
};

#if defined(__SSE2__)
byte_classes classes_in_16s(const char* p) {
  byte_classes c;
  for (unsigned k = 0; k < token_window::size; k += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
    const auto mask = [&](__m128i m) {
      return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(m))) << k;
    };
    const __m128i point = _mm_cmpeq_epi8(v, _mm_set1_epi8('.'));
    const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('0' - 1)),
                                        _mm_cmplt_epi8(v, _mm_set1_epi8('9' + 1)));
    c.spaces |= mask(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')));
    c.line_ends |= mask(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')));
    c.returns |= mask(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')));
    c.braces |= mask(
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('{')), _mm_cmpeq_epi8(v, _mm_set1_epi8('}'))));
    c.numerals |= mask(_mm_or_si128(digit, point));
    c.points |= mask(point);
    c.minus |= mask(_mm_cmpeq_epi8(v, _mm_set1_epi8('-')));
  }
  return c;
}
#endif

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TILEFUSE_WIDE_CLASSES 1
// The same in two blocks of 32 bytes, where the processor has AVX2: half the steps.
__attribute__((target("avx2"))) std::uint64_t wide_mask(__m256i m, unsigned k) {
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(m))) << k;
}

__attribute__((target("avx2"))) byte_classes classes_in_32s(const char* p) {
  byte_classes c;
  for (unsigned k = 0; k < token_window::size; k += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + k));
    const __m256i point = _mm256_cmpeq_epi8(v, _mm256_set1_epi8('.'));
    const __m256i digit = _mm256_and_si256(_mm256_cmpgt_epi8(v, _mm256_set1_epi8('0' - 1)),
                                           _mm256_cmpgt_epi8(_mm256_set1_epi8('9' + 1), v));
    c.spaces |= wide_mask(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(' ')), k);
    c.line_ends |= wide_mask(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('\n')), k);
    c.returns |= wide_mask(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('\r')), k);
    c.braces |= wide_mask(_mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('{')),
                                          _mm256_cmpeq_epi8(v, _mm256_set1_epi8('}'))),
                          k);
    c.numerals |= wide_mask(_mm256_or_si256(digit, point), k);
    c.points |= wide_mask(point, k);
    c.minus |= wide_mask(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('-')), k);
  }
  return c;
}

bool has_wide_classes() {
  static const bool wide = (__builtin_cpu_init(), __builtin_cpu_supports("avx2") != 0);
  return wide;
}
#endif

// The window's masks from its byte classes.
bool masks_from(const byte_classes& c, token_window& w) {
  const std::uint64_t texts = ~(c.spaces | c.line_ends | c.returns | c.braces);
  std::uint64_t starts = (texts & ~(texts << 1)) | c.braces;
  std::uint64_t last_bytes = (texts & ~(texts >> 1)) | c.braces;
  // A carriage return may belong to a text or end it, as the byte after it decides.
  if (c.returns != 0) {
    const std::uint64_t before_return = (c.returns & -c.returns) - 1;
    starts &= before_return;
    last_bytes &= before_return;
  }
  // A line end before the first token is a blank line, a token of its own.
  if (starts == 0 || (c.line_ends & ((starts & -starts) - 1)) != 0)
    return false;
  w.starts = starts;
  w.last_bytes = last_bytes;
  w.line_ends = c.line_ends;
  w.braces = c.braces;
  w.after_numbers =
      after_numbers(texts, starts & ~c.braces, last_bytes, c.numerals, c.points, c.minus);
  return true;
}

}  // namespace

bool classify_window(std::string_view text, std::size_t offset, token_window& w,
                     window_reading reading) {
  if (text.size() - offset < token_window::size)
    return false;
  const char* const p = text.data() + offset;
#if defined(TILEFUSE_WIDE_CLASSES)
  if (reading != window_reading::in_16s && has_wide_classes())
    return masks_from(classes_in_32s(p), w);
#endif
  (void)reading;
#if defined(__SSE2__)
  return masks_from(classes_in_16s(p), w);
#else
  (void)p;
  (void)w;
  return false;
#endif
}

}  // namespace tilefuse
