#include "paths/restoring_frame_polygon.h"

namespace tilefuse {
namespace {

// The most tokens a frame may have on either side of its points.
constexpr int max_frame_tokens = 24;

bool points_begin(const token_list& list, token_position at, const restoring_frame_form& form,
                  const framed_procedure* procedure) {
  if (procedure) {
    form_polygon polygon;
    return read_procedure_points(list, at, procedure->word, procedure->procedure, polygon);
  }
  token x;
  token y;
  token t;
  return read_point(list, at, form.fresh_moveto, x, y, t);
}

// "x y N (dx dy V)+" with at least three points, `at` moved past the last V.
bool read_points(const token_list& list, token_position& at, const restoring_frame_form& form,
                 form_polygon& polygon) {
  token_position here = at;
  token x;
  token y;
  token t;
  if (!read_point(list, here, form.fresh_moveto, x, y, t) ||
      !read_relative_points(list, here, form.rlineto, x, y, polygon))
    return false;
  at = here;
  return true;
}

// The points of the polygon, its own or a procedure's operands and the word that draws them.
bool read_points(const token_list& list, token_position& at, const restoring_frame_form& form,
                 const framed_procedure* procedure, form_polygon& polygon) {
  if (procedure)
    return read_procedure_points(list, at, procedure->word, procedure->procedure, polygon);
  return read_points(list, at, form, polygon);
}

// The end of the frame after a polygon that no next polygon repeats: the fewest tokens after
// which the frame may be drawn as it stands (it fills, and restores what it saved).
std::optional<token_position> lone_frame_end(const token_list& list, const polygon_frame& frame,
                                             const restoring_frame_form& form,
                                             token_position check_from) {
  token_position here = frame.after_from;
  token t;
  const std::string_view polygon_word =
      frame.procedure ? frame.procedure->polygon_word : std::string_view();
  for (int n = 0;; ++n) {
    if (form.effect->repeatable(frame.before_from, frame.before_to, check_from, here, polygon_word))
      return here;
    if (n == max_frame_tokens || !list.next_token(here, t) || t.kind == brace_token)
      return std::nullopt;
  }
}

std::optional<polygon_frame> find_frame(const token_list& list, token_position at,
                                        const restoring_frame_form& form,
                                        const framed_procedure* procedure, bool lone) {
  polygon_frame frame;
  frame.procedure = procedure;
  frame.before_from = at;
  token_position here = at;
  token t;
  for (int n = 0; !points_begin(list, here, form, procedure); ++n) {
    if (n == max_frame_tokens || !list.next_token(here, t) || t.kind == brace_token)
      return std::nullopt;
  }
  frame.before_to = here;
  form_polygon polygon;
  // The frame that the check runs holds the word that draws the polygon.
  token_position check_from = here;
  if (procedure) {
    for (std::size_t i = 0; i < procedure->procedure.n_operands; ++i)
      list.next_token(check_from, t);
  }
  if (!read_points(list, here, form, procedure, polygon))
    return std::nullopt;
  frame.after_from = here;
  if (!procedure)
    check_from = here;
  if (lone) {
    const std::optional<token_position> end = lone_frame_end(list, frame, form, check_from);
    if (!end)
      return std::nullopt;
    frame.after_to = *end;
    return frame;
  }
  for (int n = 0;; ++n) {
    token_position next = here;
    std::int32_t line = 0;
    if (repeats(list, next, frame.before_from, frame.before_to, line) &&
        points_begin(list, next, form, procedure))
      break;
    if (n == max_frame_tokens || !list.next_token(here, t) || t.kind == brace_token)
      return std::nullopt;
  }
  frame.after_to = here;
  if (!form.effect->repeatable(frame.before_from, frame.before_to, check_from, frame.after_to,
                               procedure ? procedure->polygon_word : std::string_view()))
    return std::nullopt;
  return frame;
}

}  // namespace

std::optional<polygon_frame> find_restoring_frame(const token_list& list, token_position at,
                                                  const restoring_frame_form& form, bool lone) {
  if (std::optional<polygon_frame> frame = find_frame(list, at, form, nullptr, lone))
    return frame;
  for (const framed_procedure& procedure : form.procedures) {
    if (std::optional<polygon_frame> frame = find_frame(list, at, form, &procedure, lone))
      return frame;
  }
  return std::nullopt;
}

bool read_form_polygon(const token_list& list, token_position& at, const restoring_frame_form& form,
                       const polygon_frame& frame, form_polygon& polygon) {
  polygon.coordinates.clear();
  polygon.computed.clear();
  polygon.fits = true;
  polygon.from = at;
  token_position here = at;
  std::int32_t line = 0;
  if (!repeats(list, here, frame.before_from, frame.before_to, line) ||
      !read_points(list, here, form, frame.procedure, polygon) ||
      !repeats(list, here, frame.after_from, frame.after_to, polygon.last_line))
    return false;
  polygon.to = at = here;
  return true;
}

}  // namespace tilefuse
