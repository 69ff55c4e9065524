// Stretches of counted data: a stream whose byte length the file states before it. No polygon
// run, definition or rewrite may touch them; they are copied as they stand.
#pragma once

#include <cstddef>
#include <vector>

#include "tokens/token_list.h"

namespace tilefuse {

// A stretch runs from a token whose text ends with ">>stream" (or a token "stream" right after
// one whose text ends with ">>") through the next token whose text ends with "endstream", or to
// the list's end when there is none.
class counted_data {
 public:
  // Finds every stretch from list.front() on; the list must outlive this.
  explicit counted_data(const token_list& list);

  bool empty() const { return stretches_.empty(); }

  // Whether `t`, a token read from the list, begins a stretch.
  bool begins_stretch(const token& t) const {
    return !stretches_.empty() && t.text.ends_with("stream") && find(t) != nullptr;
  }

  // The position after the stretch that `t` begins; `t` must begin one.
  token_position after_stretch(const token& t) const;

  // For a text offset inside a stretch, the offset after the text of the stretch's last token;
  // npos for any other offset.
  std::size_t end_of_stretch_holding(std::size_t offset) const;

 private:
  struct stretch {
    std::size_t first;  // where the text of its first token begins
    std::size_t last;   // where the text of its last token begins; npos: to the list's end
    std::size_t end;    // after the text of its last token
  };

  const stretch* find(const token& t) const;

  const token_list& list_;
  std::vector<stretch> stretches_;  // in list order
};

}  // namespace tilefuse
