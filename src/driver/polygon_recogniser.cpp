#include "driver/polygon_recogniser.h"

namespace tilefuse {

recognised polygon_recogniser::accept(const token& t) {
  switch (scan_mode_) {
    case scan_mode::first_x:
      return expect_number(t, scan_mode::first_y);
    case scan_mode::first_y:
      return expect_number(t, scan_mode::moveto);
    case scan_mode::moveto:
      return tok_eq_tok(t, dt_.moveto) ? go(scan_mode::after_first_point) : recognised::breaks;
    case scan_mode::after_first_point:
    case scan_mode::after_point:
      return take_point_or_end(t);
    case scan_mode::point_y:
      return expect_number(t, scan_mode::lineto);
    case scan_mode::lineto:
      if (!tok_eq_tok(t, dt_.lineto))
        return recognised::breaks;
      lineto_seen_ = true;
      return go(scan_mode::after_point);
    case scan_mode::further_end_word:
      return take_further_end_word(t);
    case scan_mode::last_end_word:
      return take_last_end_word(t);
  }
  return recognised::breaks;
}

bool polygon_recogniser::goes_on_as_compound_path(const token& t) const {
  return lineto_seen_ && (is_number(t) || tok_eq_tok(t, dt_.moveto));
}

recognised polygon_recogniser::take_point_or_end(const token& t) {
  if (tok_eq_tok(t, dt_.end)) {
    const std::size_t n_further = dt_.further_end_words.size();
    if (n_further == 0)
      return complete();
    p_ = 0;
    return go(n_further > 1 ? scan_mode::further_end_word : scan_mode::last_end_word);
  }
  return expect_number(t, scan_mode::point_y);
}

recognised polygon_recogniser::take_further_end_word(const token& t) {
  if (!tok_eq_tok(t, dt_.further_end_words[p_]))
    return recognised::breaks;
  ++p_;
  if (p_ + 1 == dt_.further_end_words.size())
    scan_mode_ = scan_mode::last_end_word;
  return recognised::goes_on;
}

recognised polygon_recogniser::take_last_end_word(const token& t) {
  return same_text(t, dt_.further_end_words[p_]) ? complete() : recognised::breaks;
}

recognised polygon_recogniser::expect_number(const token& t, scan_mode then) {
  return is_number(t) ? go(then) : recognised::breaks;
}

recognised polygon_recogniser::go(scan_mode then) {
  scan_mode_ = then;
  return recognised::goes_on;
}

recognised polygon_recogniser::complete() {
  ++polygons_;
  lineto_seen_ = false;
  scan_mode_ = scan_mode::first_x;
  return recognised::completes_polygon;
}

}  // namespace tilefuse
