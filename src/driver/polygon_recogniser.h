// Recognising consecutive polygons token by token, for the walk over the token list.
#pragma once

#include <cstddef>
#include <cstdint>

#include "setup/drawing_tokens.h"
#include "tokens/token.h"

namespace tilefuse {

// The recogniser's states, numbered 0 to 8; each is named after the token it expects.
enum class scan_mode : std::int32_t {
  first_x = 0,            // x of the polygon's first point
  first_y = 1,            // y of the first point
  moveto = 2,             // the moveto word
  after_first_point = 3,  // the first end word, or the x of the next point
  point_y = 4,            // y of the next point
  lineto = 5,             // the lineto word
  after_point = 6,        // as after_first_point, once a lineto has been seen
  further_end_word = 7,   // a further end word that is not the last
  last_end_word = 8,      // the last further end word
};

// What one token does to the run of polygons being read.
enum class recognised {
  goes_on,            // the token belongs to a polygon that is not complete yet
  completes_polygon,  // the token is the last of a complete polygon
  breaks,             // the token does not fit: the run ends before it
};

// Reads a run of polygons "x y M (x y L)* E1 ... Ek" that follow one another directly, drawn
// with the words of `dt`: M its moveto, L its lineto, E1 its end word and E2 ... Ek its further
// end words. Words compare by tok_eq_tok, except the last end word, which compares by text alone
// since it may be an optional end token. A polygon is complete only with its whole end sequence:
// PostScript goes on building one path until it is painted, so a polygon whose sequence stops
// early belongs to a larger path. A polygon of one point (M directly followed by E1) counts.
//
// A fresh recogniser expects the x of a first polygon. Feed it the tokens in list order until it
// answers `breaks`; after a break it is not used again (a new run takes a fresh one).
class polygon_recogniser {
 public:
  // `dt` must outlive the recogniser.
  explicit polygon_recogniser(const drawing_tokens& dt) : dt_(dt) {}

  recognised accept(const token& t);

  // Complete polygons so far.
  std::int32_t polygons() const { return polygons_; }
  scan_mode state() const { return scan_mode_; }

  // After a break at `t`: the polygon being read has a lineto and goes on into a further subpath
  // (`t` is a number or the moveto word), so it is part of a compound path.
  bool goes_on_as_compound_path(const token& t) const;

 private:
  recognised take_end_word();
  recognised take_further_end_word(const token& t);
  recognised take_last_end_word(const token& t);
  recognised expect_number(const token& t, scan_mode then);
  recognised go(scan_mode then);
  recognised complete();

  const drawing_tokens& dt_;
  scan_mode scan_mode_ = scan_mode::first_x;
  std::size_t p_ = 0;  // index of the further end word expected next
  bool lineto_seen_ = false;
  std::int32_t polygons_ = 0;
};

// Inline, since the walk asks about every token of the file; the steps taken once per polygon
// are out of line.
inline recognised polygon_recogniser::accept(const token& t) {
  switch (scan_mode_) {
    case scan_mode::first_x:
      return expect_number(t, scan_mode::first_y);
    case scan_mode::first_y:
      return expect_number(t, scan_mode::moveto);
    case scan_mode::moveto:
      return tok_eq_tok(t, dt_.moveto) ? go(scan_mode::after_first_point) : recognised::breaks;
    case scan_mode::after_first_point:
    case scan_mode::after_point:
      if (tok_eq_tok(t, dt_.end))
        return take_end_word();
      return expect_number(t, scan_mode::point_y);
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

inline recognised polygon_recogniser::expect_number(const token& t, scan_mode then) {
  return is_number(t) ? go(then) : recognised::breaks;
}

inline recognised polygon_recogniser::go(scan_mode then) {
  scan_mode_ = then;
  return recognised::goes_on;
}

}  // namespace tilefuse
