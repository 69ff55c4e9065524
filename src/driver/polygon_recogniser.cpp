/*
 * Handles the tokens of a polygon's end sequence: the first end word starts the count p_ of
 * further end words, each match moves it on, and the last match counts the polygon and resets the
 * recogniser for the next.
 */
#include "driver/polygon_recogniser.h"

namespace tilefuse {

bool polygon_recogniser::goes_on_as_compound_path(const token& t) const {
  return lineto_seen_ && (is_number(t) || tok_eq_tok(t, dt_.moveto));
}

recognised polygon_recogniser::take_end_word() {
  const std::size_t n_further = dt_.further_end_words.size();
  if (n_further == 0)
    return complete();
  p_ = 0;
  return go(n_further > 1 ? scan_mode::further_end_word : scan_mode::last_end_word);
}

recognised polygon_recogniser::take_further_end_word(const token& t) {
  if (!tok_eq_tok(t, dt_.further_end_words[p_]))
    return recognised::breaks;
  ++p_;
  // With further end words s and f, matching s makes p_ 1, and 1 + 1 equals the size 2, so f is
  // expected last.
  if (p_ + 1 == dt_.further_end_words.size())
    scan_mode_ = scan_mode::last_end_word;
  return recognised::goes_on;
}

recognised polygon_recogniser::take_last_end_word(const token& t) {
  return same_text(t, dt_.further_end_words[p_]) ? complete() : recognised::breaks;
}

recognised polygon_recogniser::complete() {
  ++polygons_;
  lineto_seen_ = false;
  scan_mode_ = scan_mode::first_x;
  return recognised::completes_polygon;
}

}  // namespace tilefuse
