#include "paths/form_polygon.h"

#include <cstring>

#include "paths/exact_decimal.h"
#include "tokens/string_utils.h"

namespace tilefuse {
namespace {

constexpr std::size_t coordinate_width = 8;

void start(form_polygon& polygon, token_position at) {
  polygon.coordinates.clear();
  polygon.computed.clear();
  polygon.fits = true;
  polygon.from = at;
}

}  // namespace

bool read_point(const token_list& list, token_position& here, const token& word, token& x, token& y,
                token& w) {
  return list.next_token(here, x) && is_number(x) && list.next_token(here, y) && is_number(y) &&
         list.next_token(here, w) && tok_eq_tok(w, word);
}

token computed_coordinate(const std::optional<exact_decimal>& value, std::int32_t line_number,
                          form_polygon& polygon) {
  std::optional<std::string> text =
      value ? decimal_text(*value, coordinate_width) : std::optional<std::string>();
  if (!text) {
    polygon.fits = false;
    text = "0";
  }
  polygon.computed.push_back(std::move(*text));
  token t;
  t.text = polygon.computed.back();
  t.kind = number_token;
  t.line_number = line_number;
  return t;
}

bool read_relative_points(const token_list& list, token_position& at, const token& rlineto,
                          const token& x0, const token& y0, form_polygon& polygon) {
  polygon.coordinates.push_back(x0);
  polygon.coordinates.push_back(y0);
  std::optional<exact_decimal> px = read_exact_decimal(x0.text);
  std::optional<exact_decimal> py = read_exact_decimal(y0.text);
  token_position here = at;
  token_position end = here;
  std::size_t n_points = 1;
  token x;
  token y;
  token t;
  while (read_point(list, here, rlineto, x, y, t)) {
    end = here;
    ++n_points;
    polygon.last_line = t.line_number;
    std::optional<exact_decimal> dx = read_exact_decimal(x.text);
    std::optional<exact_decimal> dy = read_exact_decimal(y.text);
    px = px && dx ? add_times(*px, 1, *dx) : std::nullopt;
    py = py && dy ? add_times(*py, 1, *dy) : std::nullopt;
    polygon.coordinates.push_back(computed_coordinate(px, x.line_number, polygon));
    polygon.coordinates.push_back(computed_coordinate(py, x.line_number, polygon));
  }
  if (n_points < 3)
    return false;
  at = end;
  return true;
}

namespace {

// The coordinate that `sum` gives for `operands`: the operand's own token when it is one
// operand as written, else the exact sum written as a decimal.
token coordinate(const operand_sum& sum, const std::vector<token>& operands,
                 form_polygon& polygon) {
  std::size_t single = operands.size();
  std::size_t terms = 0;
  for (std::size_t i = 0; i < sum.factors.size(); ++i) {
    if (sum.factors[i] != 0) {
      ++terms;
      single = i;
    }
  }
  if (terms == 1 && sum.constant == 0 && sum.factors[single] == 1)
    return operands[single];
  std::optional<exact_decimal> total = exact_decimal{sum.constant, 0};
  for (std::size_t i = 0; total && i < sum.factors.size(); ++i) {
    if (sum.factors[i] == 0)
      continue;
    std::optional<exact_decimal> operand = read_exact_decimal(operands[i].text);
    total = operand ? add_times(*total, sum.factors[i], *operand) : std::nullopt;
  }
  return computed_coordinate(total, operands.empty() ? -1 : operands.front().line_number, polygon);
}

}  // namespace

bool read_procedure_points(const token_list& list, token_position& at, const token& word,
                           const polygon_procedure& procedure, form_polygon& polygon) {
  token_position here = at;
  std::vector<token> operands;
  token t;
  while (operands.size() < procedure.n_operands) {
    if (!list.next_token(here, t) || !is_number(t))
      return false;
    operands.push_back(t);
  }
  if (!list.next_token(here, t) || !tok_eq_tok(t, word))
    return false;
  for (const procedure_point& p : procedure.points) {
    polygon.coordinates.push_back(coordinate(p.x, operands, polygon));
    polygon.coordinates.push_back(coordinate(p.y, operands, polygon));
  }
  polygon.last_line = t.line_number;
  at = here;
  return true;
}

bool read_form_polygon(const token_list& list, token_position& at, const procedure_form& form,
                       form_polygon& polygon) {
  start(polygon, at);
  token_position here = at;
  if (!read_procedure_points(list, here, form.word, form.procedure, polygon))
    return false;
  token t;
  for (const token& word : form.end_words) {
    if (!list.next_token(here, t) || !tok_eq_tok(t, word))
      return false;
    polygon.last_line = t.line_number;
  }
  polygon.to = at = here;
  return true;
}

// "x y M (x y L)* H x y M F" with at least two points before H.
bool read_form_polygon(const token_list& list, token_position& at, const closing_moveto_form& form,
                       form_polygon& polygon) {
  start(polygon, at);
  token_position here = at;
  token x;
  token y;
  token t;
  if (!read_point(list, here, form.moveto, x, y, t))
    return false;
  polygon.coordinates.push_back(x);
  polygon.coordinates.push_back(y);
  while (true) {
    if (!list.next_token(here, x))
      return false;
    if (tok_eq_tok(x, form.closepath))
      break;
    if (!is_number(x) || !list.next_token(here, y) || !is_number(y) || !list.next_token(here, t) ||
        !tok_eq_tok(t, form.lineto))
      return false;
    polygon.coordinates.push_back(x);
    polygon.coordinates.push_back(y);
  }
  if (polygon.coordinates.size() < 4 || !read_point(list, here, form.moveto, x, y, t) ||
      !list.next_token(here, t) || !tok_eq_tok(t, form.fill))
    return false;
  polygon.last_line = t.line_number;
  polygon.to = at = here;
  return true;
}

// The offsets are added to the start as exact decimals; a point whose text would not fit 8
// characters makes the polygon unfit.
bool read_form_polygon(const token_list& list, token_position& at, const relative_form& form,
                       form_polygon& polygon) {
  start(polygon, at);
  token_position here = at;
  token x;
  token y;
  token t;
  if (!list.next_token(here, x))
    return false;
  if (form.newpath.has_text() && tok_eq_tok(x, form.newpath) && !list.next_token(here, x))
    return false;
  if (!is_number(x) || !list.next_token(here, y) || !is_number(y) || !list.next_token(here, t) ||
      !tok_eq_tok(t, form.moveto) || !read_relative_points(list, here, form.rlineto, x, y, polygon))
    return false;
  for (const token& word : form.end_words) {
    if (!list.next_token(here, t) || !tok_eq_tok(t, word))
      return false;
    polygon.last_line = t.line_number;
  }
  polygon.to = at = here;
  return true;
}

namespace {

// The most tokens a frame may have on either side of its points.
constexpr int max_frame_tokens = 40;

std::string_view text_of(const token& t) {
  return without_trailing_spaces(t.text);
}

bool in(const std::unordered_set<std::string_view>& words, const token& t) {
  return t.kind == word_token && words.contains(text_of(t));
}

// Strokes, shows, paints an image, or defines something where the definitions would outlive the
// frame: what a frame repeated fewer times would draw or change differently. Words of the file
// are judged by their definitions.
bool spoils(const framed_form& form, const token& t, bool local_definitions) {
  if (t.kind != word_token)
    return false;
  const std::string_view w = text_of(t);
  if (form.spoils.contains(w))
    return true;
  if (!local_definitions && (form.defines.contains(w) || w == "def" || w == "store"))
    return true;
  return w.find("stroke") != w.npos || w.find("show") != w.npos || w == "image" ||
         w == "imagemask" || w == "shfill" || w == "translate" || w == "rectfill" ||
         w == "rectstroke";
}

// "x y M (x y L)+ [H [x y M]]" from `at`, the closing moveto taken only when a fill follows it.
bool read_points(const token_list& list, token_position& at, const framed_form& form,
                 form_polygon& polygon) {
  token_position here = at;
  token x;
  token y;
  token t;
  if (!read_point(list, here, form.moveto, x, y, t))
    return false;
  polygon.coordinates.push_back(x);
  polygon.coordinates.push_back(y);
  polygon.last_line = t.line_number;
  token_position end = here;
  while (read_point(list, here, form.lineto, x, y, t)) {
    polygon.coordinates.push_back(x);
    polygon.coordinates.push_back(y);
    polygon.last_line = t.line_number;
    end = here;
  }
  if (polygon.coordinates.size() < 4)
    return false;
  here = end;
  if (list.next_token(here, t) && tok_eq_tok(t, form.closepath)) {
    end = here;
    polygon.last_line = t.line_number;
    token_position after_move = here;
    if (read_point(list, after_move, form.moveto, x, y, t)) {
      token_position next = after_move;
      if (list.next_token(next, t) && in(form.fills, t)) {
        end = after_move;
        polygon.last_line = t.line_number;
      }
    }
  }
  at = end;
  return true;
}

// Whether a points list begins at `at`.
bool points_begin(const token_list& list, token_position at, const framed_form& form) {
  token x;
  token y;
  token t;
  return read_point(list, at, form.moveto, x, y, t);
}

}  // namespace

// Frames are mostly written alike to the byte: the same bytes hold the same tokens, of which only
// those from `at` need reading, for where they end (the last may take more blank space after it).
bool repeats(const token_list& list, token_position& at, token_position from, token_position to,
             std::int32_t& last_line) {
  const std::string_view text = list.text();
  const std::size_t length = to.offset - from.offset;
  token t;
  if (from < to && at.offset <= text.size() && length <= text.size() - at.offset &&
      std::memcmp(text.data() + at.offset, text.data() + from.offset, length) == 0) {
    // The same bytes are the same tokens, unless the copy's last token runs on past them.
    const std::size_t end = at.offset + length;
    token_position here = at;
    std::int32_t line = last_line;
    while (here.offset < end && list.next_token(here, t))
      line = t.line_number;
    if (here.offset == end) {
      at = here;
      last_line = line;
      return true;
    }
  }
  token expected;
  token_position here = at;
  while (from < to && list.next_token(from, expected)) {
    if (!list.next_token(here, t) || tok_neq_tok(t, expected))
      return false;
    last_line = t.line_number;
  }
  at = here;
  return true;
}

namespace {

// The frame before the points from `at` and the points; `here` is left after them, `saves` is
// the number of saving words before them and `local` whether the first begins a dictionary.
bool frame_before_and_points(const token_list& list, token_position at, const framed_form& form,
                             polygon_frame& frame, token_position& here, int& saves, bool& local) {
  frame.before_from = at;
  token t;
  here = at;
  if (!list.next_token(here, t) || !in(form.saves, t))
    return false;
  saves = 1;
  local = in(form.dictionary_saves, t);
  bool path_open = false;  // a path begun in the frame (a clip's) and not cleared yet
  for (int n = 0; !points_begin(list, here, form); ++n) {
    if (n == max_frame_tokens || !list.next_token(here, t) || spoils(form, t, local) ||
        in(form.fills, t))
      return false;
    saves += in(form.saves, t) ? 1 : 0;
    if (in(form.clears_path, t))
      path_open = false;
    else if (in(form.adds_to_path, t))
      path_open = true;
  }
  if (path_open)
    return false;
  frame.before_to = here;
  form_polygon polygon;
  if (!read_points(list, here, form, polygon))
    return false;
  frame.after_from = here;
  return true;
}

// The frame after must restore what the frame before saved, and end its dictionary.
bool restores_the_frame(const token_list& list, const polygon_frame& frame, const framed_form& form,
                        bool local) {
  token_position check = frame.after_from;
  bool restores = false;
  bool ends_dictionary = false;
  token t;
  while (check < frame.after_to && list.next_token(check, t)) {
    restores = restores || in(form.restores, t);
    ends_dictionary = ends_dictionary || in(form.dictionary_restores, t);
  }
  return restores && (!local || ends_dictionary);
}

}  // namespace

std::optional<polygon_frame> find_polygon_frame(const token_list& list, token_position at,
                                                const framed_form& form) {
  polygon_frame frame;
  token_position here;
  int saves = 0;
  bool local = false;
  if (!frame_before_and_points(list, at, form, frame, here, saves, local))
    return std::nullopt;
  token t;
  bool filled = false;
  for (int n = 0;; ++n) {
    token_position before = here;
    if (n == max_frame_tokens || !list.next_token(here, t) || spoils(form, t, local))
      return std::nullopt;
    if (!filled) {
      if (in(form.adds_to_path, t))
        return std::nullopt;  // a curve or a further subpath: a compound path
      filled = in(form.fills, t);
      continue;
    }
    if (in(form.saves, t)) {
      frame.after_to = before;
      break;
    }
  }
  token_position next = frame.after_to;
  std::int32_t line = 0;
  if (!repeats(list, next, frame.before_from, frame.before_to, line) ||
      !points_begin(list, next, form) || !restores_the_frame(list, frame, form, local))
    return std::nullopt;
  return frame;
}

std::optional<polygon_frame> find_lone_polygon_frame(const token_list& list, token_position at,
                                                     const framed_form& form) {
  polygon_frame frame;
  token_position here;
  int saves = 0;
  bool local = false;
  if (!frame_before_and_points(list, at, form, frame, here, saves, local))
    return std::nullopt;
  token t;
  bool filled = false;
  for (int n = 0; saves > 0 || !filled; ++n) {
    if (n == max_frame_tokens || !list.next_token(here, t) || spoils(form, t, local) ||
        in(form.saves, t))
      return std::nullopt;
    if (!filled && in(form.adds_to_path, t))
      return std::nullopt;
    filled = filled || in(form.fills, t);
    if (in(form.restores, t)) {
      if (!filled)
        return std::nullopt;  // the fill would not be in the frame's state
      --saves;
    }
  }
  frame.after_to = here;
  if (!restores_the_frame(list, frame, form, local))
    return std::nullopt;
  return frame;
}

bool read_form_polygon(const token_list& list, token_position& at, const framed_form& form,
                       const polygon_frame& frame, form_polygon& polygon) {
  start(polygon, at);
  token_position here = at;
  std::int32_t line = 0;
  if (!repeats(list, here, frame.before_from, frame.before_to, line) ||
      !read_points(list, here, form, polygon) ||
      !repeats(list, here, frame.after_from, frame.after_to, polygon.last_line))
    return false;
  polygon.to = at = here;
  return true;
}

}  // namespace tilefuse
