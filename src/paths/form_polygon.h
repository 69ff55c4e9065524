// Reading one polygon of a learnt form (setup/polygon_forms.h) as its coordinate pairs.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "paths/exact_decimal.h"
#include "setup/polygon_forms.h"
#include "tokens/token_list.h"

namespace tilefuse {

// One polygon's points as number tokens x1 y1 x2 y2 ... in drawing order, ready for
// tokens_to_ps_path. A coordinate that the file writes is its own token; one that the form
// computes (x + w of a rectangle) views `computed`. `fits` is false when a computed coordinate is
// no plain decimal of at most 8 characters.
struct form_polygon {
  std::vector<token> coordinates;
  std::deque<std::string> computed;
  bool fits = true;
  token_position from;          // the polygon's first token
  token_position to;            // after its last
  std::int32_t last_line = -1;  // of its last token
};

// Parts of the readers. "x y word" from `here`, with `here` moved past the word, which `w` holds.
bool read_point(const token_list& list, token_position& here, const token& word, token& x, token& y,
                token& w);
// The token of a coordinate the form computes, its text kept in `polygon.computed`. A value with
// no plain decimal text of at most 8 characters stands as 0 and makes the polygon unfit.
token computed_coordinate(const std::optional<exact_decimal>& value, std::int32_t line_number,
                          form_polygon& polygon);
// "(dx dy W)+" after the start point (x0, y0), which it adds first: each offset added to the
// point before as exact decimals, at least three points, `at` moved past the last W.
bool read_relative_points(const token_list& list, token_position& at, const token& rlineto,
                          const token& x0, const token& y0, form_polygon& polygon);
// "a1 ... an W": the polygon `procedure` draws from the n numbers, `at` moved past W.
bool read_procedure_points(const token_list& list, token_position& at, const token& word,
                           const polygon_procedure& procedure, form_polygon& polygon);
// Whether the tokens from `at` repeat [from, to) token for token; `at` moves past them and
// `last_line` is that of the last one, if any.
bool repeats(const token_list& list, token_position& at, token_position from, token_position to,
             std::int32_t& last_line);

// Each reads one polygon of the form at `at` and moves `at` past it; false, with `at` left as
// it was, when the tokens there are not one.
bool read_form_polygon(const token_list& list, token_position& at, const procedure_form& form,
                       form_polygon& polygon);
bool read_form_polygon(const token_list& list, token_position& at, const closing_moveto_form& form,
                       form_polygon& polygon);

bool read_form_polygon(const token_list& list, token_position& at, const relative_form& form,
                       form_polygon& polygon);

// The frame of a run of framed polygons, as it stands around the run's first polygon.
struct polygon_frame {
  token_position before_from;  // the word that saves the graphics state
  token_position before_to;    // the polygon's first coordinate
  token_position after_from;   // after the polygon's points
  token_position after_to;     // after the word that restores the state
  // A polygon that a procedure draws inside a word of the frame (gnuplot's "d x y w h
  // BoxColFill"): that word, which a merged polygon is written in place of; else none.
  const framed_procedure* procedure = nullptr;
};

// The frame of the polygon that begins at `at`, when the tokens from `at` on are a framed polygon
// whose frame the next polygon repeats: the tokens between the two points lists are the frame
// after the first (up to the first fill and on to the first saving word after it) and then
// exactly the frame before it. The frames must not stroke, show or define anything.
std::optional<polygon_frame> find_polygon_frame(const token_list& list, token_position at,
                                                const framed_form& form);

// The frame of a framed polygon at `at` that no next polygon repeats: the frame after ends with
// the restoring word that balances the saving words before the points, and holds the fill before
// it. The same rules as above apply, and no further saving word may stand in the frame after.
std::optional<polygon_frame> find_lone_polygon_frame(const token_list& list, token_position at,
                                                     const framed_form& form);

// One polygon in `frame` (compared token for token) at `at`.
bool read_form_polygon(const token_list& list, token_position& at, const framed_form& form,
                       const polygon_frame& frame, form_polygon& polygon);

}  // namespace tilefuse
