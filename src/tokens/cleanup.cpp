/*
 * Writes tokens out through write_token, taking them from a list's front, from a stretch of a list
 * or from a separate chain.
 */
#include "tokens/cleanup.h"

namespace tilefuse {

void purge_comments(token_list& list, output_unit& unit) {
  token_position at = list.front();
  token t;
  for (;;) {
    // Reads ahead on a copy of the position: when the token is neither blank nor a comment, `at`
    // still lies before it and the list's front stays there.
    token_position after = at;
    if (!list.next_token(after, t))
      break;
    if (t.kind == null_token) {
      write_token(t, unit);
      at = after;
      continue;
    }
    if (!t.text.starts_with('%'))
      break;
    // A comment line: everything to the end of its input line goes with it.
    write_token(t, unit);
    at = after;
    while (t.line_ends == 0 && list.next_token(at, t))
      write_token(t, unit);
  }
  list.set_front(at);
}

void purge(const token_list& list, token_position from, token_position to, output_unit& unit) {
  token t;
  while (from < to && list.next_token(from, t))
    write_token(t, unit);
}

void purge(std::vector<token>& chain, output_unit& unit) {
  for (const token& t : chain)
    write_token(t, unit);
  chain.clear();
}

}  // namespace tilefuse
