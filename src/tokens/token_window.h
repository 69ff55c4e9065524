// The 64 bytes of a token list's text from a token's position, classified at once: one bit a
// byte for where tokens begin and end, the line ends, the braces and where numbers end, so that
// the readers of the list read a window's tokens from the masks with a few bit operations each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tilefuse {

// Bit i stands for the window's byte i.
struct token_window {
  static constexpr std::size_t size = 64;

  // The first bytes of the tokens, up to the first carriage return (after which the masks do not
  // tell where texts end), and their last bytes, in the same order.
  std::uint64_t starts = 0;
  std::uint64_t last_bytes = 0;
  std::uint64_t line_ends = 0;  // "\n"
  std::uint64_t braces = 0;     // "{" and "}"
  // The byte after the last byte of each number, so that a token is a number when the bit after
  // its last byte is set (none is set after a brace).
  std::uint64_t after_numbers = 0;
};

// Classifies the window of `text` at `offset`, which is a token's position; false when fewer
// than 64 bytes are left, when the window holds no token's first byte, or when a line end comes
// before the first token (a blank line, which the masks do not read).
bool classify_window(std::string_view text, std::size_t offset, token_window& w);

}  // namespace tilefuse
