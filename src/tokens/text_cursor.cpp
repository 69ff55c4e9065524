#include "tokens/text_cursor.h"

namespace tilefuse {
namespace {

// The bits of a mask that holds mostly none or one.
std::int32_t bits_in(std::uint64_t mask) {
  if ((mask & (mask - 1)) == 0)
    return mask != 0 ? 1 : 0;
  return static_cast<std::int32_t>(__builtin_popcountll(mask));
}

}  // namespace

// Reads are in order, so the lines asked for mostly lie after the bit counted to.
std::int32_t text_cursor::line_below(std::uint64_t below) {
  if ((below & counted_) == counted_) {
    line_ += bits_in(window_.line_ends & below & ~counted_);
    counted_ = below;
    return line_;
  }
  return line_ - bits_in(window_.line_ends & counted_ & ~below);
}

std::int32_t text_cursor::line_number() {
  return in_window_ ? line_below(first_bit() - 1) : whole_.line_number;
}

// The token after the one read last begins in the window: the successor is the text's end, or
// after line ends the beginning of the next token's line.
token_position text_cursor::position() {
  if (!in_window_)
    return at_;
  const std::uint64_t last = last_bit();
  const std::uint64_t gap = window_.line_ends & (before_next() + 1 - (last << 1));
  const unsigned successor = 64 - static_cast<unsigned>(__builtin_clzll(gap | last));
  return {window_offset_ + successor, line_below((std::uint64_t{1} << successor) - 1)};
}

// The token before the one read last ends the bits under its first one, or the window's first
// byte is where its leading spaces begin.
void text_cursor::complete(token& t) {
  if (!in_window_) {
    t.leading_spaces = whole_.leading_spaces;
    t.line_ends = whole_.line_ends;
    t.line_number = whole_.line_number;
    return;
  }
  const std::uint64_t first = first_bit();
  const std::uint64_t below = first - 1;
  const std::uint64_t before = (window_.last_bytes | window_.line_ends) & below;
  const unsigned from = before == 0 ? 0 : 64 - static_cast<unsigned>(__builtin_clzll(before));
  t.leading_spaces = __builtin_ctzll(first) - static_cast<std::int32_t>(from);
  t.line_number = line_below(below);
  t.line_ends = bits_in(window_.line_ends & (before_next() + 1 - (last_bit() << 1)));
}

// A window is read only when it holds a token and its successor.
bool text_cursor::next_outside_window(token& t) {
  const token_position at = position();
  if (condensed_ && classify_window(text_, at.offset, window_) &&
      (window_.starts & (window_.starts - 1)) != 0) {
    in_window_ = true;
    window_offset_ = at.offset;
    window_text_ = text_.data() + at.offset;
    starts_ = window_.starts;
    last_bytes_ = window_.last_bytes;
    line_ = at.line_number;
    counted_ = 0;
    return next(t);
  }
  in_window_ = false;
  starts_ = 0;
  at_ = at;
  if (!read_token(text_, condensed_, at_, whole_))
    return false;
  t.text = whole_.text;
  t.kind = whole_.kind;
  return true;
}

}  // namespace tilefuse
