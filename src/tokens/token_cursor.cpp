#include "tokens/token_cursor.h"

namespace tilefuse {

bool token_cursor::load_window() {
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

}  // namespace tilefuse
