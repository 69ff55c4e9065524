// Reading gnuplot's framed polygons of relative points (setup/restoring_frame_form.h).
#pragma once

#include <deque>
#include <optional>
#include <vector>

#include "paths/form_polygon.h"
#include "setup/restoring_frame_form.h"

namespace tilefuse {

// What the search for frames has read of the tokens ahead of the last place it looked, kept from
// one search to the next: where a walk looks at each token in turn, each is read once for the
// start of the points, however far ahead of the frame's start that lies.
class restoring_frame_search {
 public:
  // For the polygons of `form` in `list`, which must outlive the search.
  restoring_frame_search(const token_list& list, const restoring_frame_form& form);

  // Where the points of `procedure` (none: "x y N") begin at the earliest, at most
  // `max_tokens` tokens and no brace after `at`.
  std::optional<token_position> points_start(token_position at, const framed_procedure* procedure,
                                             int max_tokens);

  // Whether the points read from `at` were found to be no polygon, and noting that they are not.
  bool no_polygon_at(token_position at, const framed_procedure* procedure) const;
  void note_no_polygon_at(token_position at, const framed_procedure* procedure);

  const token_list& list() const { return list_; }
  const restoring_frame_form& form() const { return form_; }

 private:
  struct ahead {
    token_position at;
    token t;
    std::size_t numbers;  // the number tokens that end with this one, one after another
  };

  void look_from(token_position at);
  void read_ahead(std::size_t tokens);
  std::size_t variant(const framed_procedure* procedure) const;

  const token_list& list_;
  const restoring_frame_form& form_;
  std::deque<ahead> ahead_;  // the tokens from the last place looked at on
  std::size_t first_ = 0;    // the count of tokens read before ahead_.front()
  token_position next_;      // after the last of them
  bool at_end_ = false;
  // By the count of tokens read before them: the braces ahead, and by variant (0 for "x y N",
  // then each procedure) the tokens ahead that points begin at.
  std::deque<std::size_t> braces_;
  std::vector<std::deque<std::size_t>> starts_;
  std::vector<std::size_t> no_polygon_;  // by variant: one past the offset of points that failed
};

// The frame of the polygon that begins at `at`, when the next polygon repeats it token for token
// and the frame may be drawn fewer times (frame_effect::repeatable). The frame before ends where
// "x y N" begins, the one after where the next frame before begins; neither holds braces.
// With `lone`, the frame of a polygon that the next one need not repeat: the frame after ends
// after the fewest tokens that let the frame be drawn as it stands (frame_effect::repeatable).
std::optional<polygon_frame> find_restoring_frame(const token_list& list, token_position at,
                                                  const restoring_frame_form& form,
                                                  bool lone = false);
std::optional<polygon_frame> find_restoring_frame(restoring_frame_search& search, token_position at,
                                                  bool lone = false);

// One polygon in `frame` at `at`: its points are the start and the exact sums of the offsets.
bool read_form_polygon(const token_list& list, token_position& at, const restoring_frame_form& form,
                       const polygon_frame& frame, form_polygon& polygon);

}  // namespace tilefuse
