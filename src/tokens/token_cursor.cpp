#include "tokens/token_cursor.h"

namespace tilefuse {

bool token_cursor::load_window() {
#if defined(__SSE2__)
  if (text_.size() - at_.offset < window_size)
    return false;
  const char* const p = text_.data() + at_.offset;
  std::uint64_t spaces = 0;
  std::uint64_t delimiters = 0;
  for (std::size_t k = 0; k < window_size; k += token_text_blocks::block) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
    const auto s = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' '))));
    spaces |= static_cast<std::uint64_t>(s) << k;
    delimiters |= static_cast<std::uint64_t>(token_text_blocks::delimiters_in_block(p + k)) << k;
  }
  window_ = at_.offset;
  spaces_ = spaces;
  delimiters_ = delimiters;
  return true;
#else
  return false;
#endif
}

}  // namespace tilefuse
