#include "paths/form_polygon.h"

#include "paths/exact_decimal.h"

namespace tilefuse {
namespace {

constexpr std::size_t coordinate_width = 8;

void start(form_polygon& polygon, token_position at) {
  polygon.coordinates.clear();
  polygon.computed.clear();
  polygon.fits = true;
  polygon.from = at;
}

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
  std::optional<std::string> text =
      total ? decimal_text(*total, coordinate_width) : std::optional<std::string>();
  if (!text) {
    polygon.fits = false;
    text = "0";
  }
  polygon.computed.push_back(std::move(*text));
  token t;
  t.text = polygon.computed.back();
  t.kind = number_token;
  t.line_number = operands.empty() ? -1 : operands.front().line_number;
  return t;
}

}  // namespace

bool read_form_polygon(const token_list& list, token_position& at, const procedure_form& form,
                       form_polygon& polygon) {
  start(polygon, at);
  token_position here = at;
  std::vector<token> operands;
  token t;
  while (operands.size() < form.procedure.n_operands) {
    if (!list.next_token(here, t) || !is_number(t))
      return false;
    operands.push_back(t);
  }
  if (!list.next_token(here, t) || !tok_eq_tok(t, form.word))
    return false;
  for (const token& word : form.end_words) {
    if (!list.next_token(here, t) || !tok_eq_tok(t, word))
      return false;
  }
  for (const procedure_point& p : form.procedure.points) {
    polygon.coordinates.push_back(coordinate(p.x, operands, polygon));
    polygon.coordinates.push_back(coordinate(p.y, operands, polygon));
  }
  polygon.last_line = t.line_number;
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
  if (!list.next_token(here, x) || !is_number(x) || !list.next_token(here, y) || !is_number(y) ||
      !list.next_token(here, t) || !tok_eq_tok(t, form.moveto))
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
  if (polygon.coordinates.size() < 4 || !list.next_token(here, x) || !is_number(x) ||
      !list.next_token(here, y) || !is_number(y) || !list.next_token(here, t) ||
      !tok_eq_tok(t, form.moveto) || !list.next_token(here, t) || !tok_eq_tok(t, form.fill))
    return false;
  polygon.last_line = t.line_number;
  polygon.to = at = here;
  return true;
}

}  // namespace tilefuse
