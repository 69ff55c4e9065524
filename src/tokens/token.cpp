/*
 * Compares tokens by text, writes them out with their layout, and describes them for diagnostics.
 */
#include "tokens/token.h"

#include <ostream>

#include "param/param.h"
#include "tokens/string_utils.h"

namespace tilefuse {

bool same_padded_text(const token& a, const token& b) {
  // An absent text and an empty one both strip to nothing, so they are told apart first.
  if (a.has_text() != b.has_text())
    return false;
  return without_trailing_spaces(a.text) == without_trailing_spaces(b.text);
}

void write_token(const token& t, output_unit& unit) {
  unit.put_repeated(' ', static_cast<std::size_t>(t.leading_spaces));
  unit.put(t.text);
  unit.put_repeated(nl, static_cast<std::size_t>(t.line_ends));
}

void display_token(const token& t, std::ostream& unit) {
  if (t.leading_spaces == 1) {
    unit << "1 leading space,  followed by ";
  } else if (t.leading_spaces >= 2) {
    unit << t.leading_spaces << " leading spaces, followed by ";
  }
  unit << (is_number(t) ? "the number " : "the string ") << '\'' << t.text << '\'';
  // A token that was given no line number holds -1, and the line is then left out.
  if (t.line_number >= 1) {
    unit << " from line " << right_aligned(t.line_number, 10);
  }
  if (t.line_ends == 1) {
    unit << " <line ends>";
  } else if (t.line_ends >= 2) {
    unit << " <line ends x " << t.line_ends << " >";
  }
  unit << nl;
}

}  // namespace tilefuse
