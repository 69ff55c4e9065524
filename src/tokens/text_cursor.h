// Reading a token list in order for each token's kind and text, its layout and line only where
// they are asked for.
#pragma once

#include <cstdint>
#include <string_view>

#include "tokens/token.h"
#include "tokens/token_list.h"
#include "tokens/token_window.h"

namespace tilefuse {

// Reads the tokens of `list` from `at` on as token_cursor does, but gives each token's kind and
// text alone, for a walk that looks at nearly every token only for what it is and needs the rest
// of a few. In a window (tokens/token_window.h) a token is then its first and last bit and two
// more bit operations, with no line or successor counted; those are worked out from the masks
// when they are asked for. The windows are read in a condensed list only; otherwise, and for what
// a window cannot settle, every token is read by read_token.
class text_cursor {
 public:
  text_cursor(const token_list& list, token_position at)
      : text_(list.text()), condensed_(list.condensed()), at_(at) {}

  // Reads the next token's kind and text into `t`, leaving its other fields as they are; false
  // at the end.
  bool next(token& t) {
    const std::uint64_t rest = starts_ & (starts_ - 1);
    if (rest == 0)  // no token, or none after it in the window
      return next_outside_window(t);
    const std::uint64_t first = starts_ & -starts_;
    const std::uint64_t last = last_bytes_ & -last_bytes_;
    const unsigned s = static_cast<unsigned>(__builtin_ctzll(first));
    const unsigned e = static_cast<unsigned>(__builtin_ctzll(last)) + 1;
    t.text = std::string_view(window_text_ + s, e - s);
    const bool number = (window_.after_numbers & (last << 1)) != 0;
    const bool brace = (window_.braces & first) != 0;
    // Without a branch: a brace is no number.
    t.kind = word_token - static_cast<std::int32_t>(number) - 2 * static_cast<std::int32_t>(brace);
    starts_ = rest;
    last_bytes_ &= last_bytes_ - 1;
    return true;
  }

  // Gives `t`, the token next() read last, its leading spaces, line ends and line number.
  void complete(token& t);
  // The line of the token next() read last.
  std::int32_t line_number();
  // The position after the token next() read last: that of the token it reads next.
  token_position position();

 private:
  bool next_outside_window(token& t);
  // The bits under the first one of the token read next, and the first and last bit of the
  // token read last: the highest of the window's under it.
  std::uint64_t before_next() const { return (starts_ & -starts_) - 1; }
  std::uint64_t first_bit() const { return highest_bit(window_.starts & before_next()); }
  std::uint64_t last_bit() const { return highest_bit(window_.last_bytes & before_next()); }
  static std::uint64_t highest_bit(std::uint64_t mask) {
    return std::uint64_t{1} << (63 - __builtin_clzll(mask));
  }
  // The line at the window's bit that `below` (all the bits under it) ends at.
  std::int32_t line_below(std::uint64_t below);

  std::string_view text_;
  bool condensed_;
  // Outside a window: the position after the token read last, which is `whole_`.
  token_position at_;
  token whole_;
  bool in_window_ = false;

  // In a window, `starts_` and `last_bytes_` hold the tokens not read yet; the token read last is
  // the one before the first of them.
  std::size_t window_offset_ = 0;
  const char* window_text_ = nullptr;
  token_window window_;
  std::uint64_t starts_ = 0;
  std::uint64_t last_bytes_ = 0;
  // The line at the bit `counted_` ends at: its line ends are counted once as the reads go on.
  std::int32_t line_ = 0;
  std::uint64_t counted_ = 0;
};

}  // namespace tilefuse
