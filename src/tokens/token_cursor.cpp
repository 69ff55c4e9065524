/*
 * Refills the masks at the cursor's offset, and reads one token with read_token when the new
 * window cannot yield one.
 */
#include "tokens/token_cursor.h"

namespace tilefuse {

bool token_cursor::load_window() {
  // Cleared first: after a failed load, read_in_window finds no token.
  starts_ = 0;
  token_window w;
  if (!classify_window(text_, at_.offset, w))
    return false;
  window_ = at_.offset;
  starts_ = w.starts;
  last_bytes_ = w.last_bytes;
  line_ends_ = w.line_ends;
  braces_ = w.braces;
  after_numbers_ = w.after_numbers;
  return true;
}

bool token_cursor::next_beyond_window(token& t) {
  if (load_window() && read_in_window(t))
    return true;
  return read_token(text_, condensed_, at_, t);
}

}  // namespace tilefuse
