// Reading a token list from one position on, token after token, faster than position by position.
#pragma once

#include <cstdint>
#include <string_view>

#include "tokens/token.h"
#include "tokens/token_list.h"
#include "tokens/token_window.h"

namespace tilefuse {

// Reads the tokens of `list` from `at` on exactly as list.next_token does, for a walk that reads
// many tokens in order. The cursor classifies the 64 bytes from its position at once
// (tokens/token_window.h), and a token is then read from the masks alone, with a few bit
// operations and no load of its bytes; and since the place of the token after it is the next bit
// of a mask, not a sum over the token before, the tokens of a window are read with no long chain
// of steps that each waits for the last. A token is read in the window only when the token after
// it begins in the window too, for only then are its layout and successor known. Whatever the
// window cannot settle (a blank line at the cursor, a carriage return, the last 64 bytes of the
// text) is read by read_token itself.
class token_cursor {
 public:
  token_cursor(const token_list& list, token_position at)
      : text_(list.text()), condensed_(list.condensed()), at_(at) {}

  // Reads the token at the cursor into `t` and moves on to its successor; false at the end.
  // Only a token read in the window is written to `t` directly: the others are read into a
  // token of their own and copied, so that `t` never goes to a call and a caller's token can
  // stay in registers, with the fields it does not use never written.
  bool next(token& t) {
    if (read_in_window(t))
      return true;
    token beyond;
    if (!next_beyond_window(beyond))
      return false;
    t = beyond;
    return true;
  }

  // The position of the token that next() reads next.
  token_position position() const { return at_; }

 private:
  // The masks of the 64 bytes from the cursor on; false (and no window) when fewer are left, or
  // when the cursor stands before a blank line.
  bool load_window();
  bool read_in_window(token& t);
  // The next token once the window holds none: read in a new window, or by read_token.
  bool next_beyond_window(token& t);

  std::string_view text_;
  bool condensed_;
  token_position at_;
  std::size_t window_ = 0;  // offset of the window's first byte
  // Bit i stands for the window's byte i. `starts_` holds the first bytes of the tokens not read
  // yet, up to the first carriage return (after which the masks do not tell where texts end).
  // `last_bytes_` their last bytes, in the same order.
  std::uint64_t starts_ = 0;
  std::uint64_t last_bytes_ = 0;
  std::uint64_t line_ends_ = 0;  // "\n"
  std::uint64_t braces_ = 0;     // "{" and "}"
  // The byte after the last byte of each number, so that a token is a number when the bit after
  // its last byte is set (none is set after a brace).
  std::uint64_t after_numbers_ = 0;
};

inline bool token_cursor::read_in_window(token& t) {
  const std::uint64_t starts = starts_;
  const std::uint64_t rest = starts & (starts - 1);
  if (rest == 0)  // no token, or none after it in the window
    return false;
  // The token's first and last byte, and the next token's first: the lowest bits of the masks.
  const std::uint64_t first = starts & ~rest;
  const std::uint64_t last = last_bytes_ & -last_bytes_;
  const std::uint64_t next = rest & -rest;
  const bool number = (after_numbers_ & (last << 1)) != 0;
  const bool brace = (braces_ & first) != 0;
  // Between the text and the next token lie only spaces and line ends. The successor is the
  // text's end, or after line ends the beginning of the next token's line: one past the highest
  // of the text's last byte and the line ends.
  const std::uint64_t gap = line_ends_ & (next - (last << 1));
  std::int32_t line_ends = gap != 0 ? 1 : 0;
  if ((gap & (gap - 1)) != 0) {
    if (!condensed_)
      return false;  // the blank lines are tokens of their own
    line_ends = __builtin_popcountll(gap);
  }
  const unsigned s = static_cast<unsigned>(__builtin_ctzll(first));
  const unsigned e = static_cast<unsigned>(__builtin_ctzll(last)) + 1;
  const unsigned successor = 64 - static_cast<unsigned>(__builtin_clzll(gap | last));
  t.text = std::string_view(text_.data() + window_ + s, e - s);
  // Without a branch: a brace is no number.
  t.kind = word_token - static_cast<std::int32_t>(number) - 2 * static_cast<std::int32_t>(brace);
  t.leading_spaces = static_cast<std::int32_t>(window_ + s - at_.offset);
  t.line_number = at_.line_number;
  t.line_ends = line_ends;
  at_.offset = window_ + successor;
  at_.line_number += line_ends;
  starts_ = rest;
  last_bytes_ &= last_bytes_ - 1;
  return true;
}

}  // namespace tilefuse
