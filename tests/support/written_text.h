// The text of a token list, or of tokens in hand, as the program writes it back, token by token.
#pragma once

#include <span>
#include <string>

#include "tokens/output_unit.h"
#include "tokens/token.h"
#include "tokens/token_list.h"

namespace tilefuse::testing {

inline std::string written_text(const token_list& list) {
  output_unit unit;
  token_position at = list.front();
  token t;
  while (list.next_token(at, t))
    write_token(t, unit);
  return unit.buffered();
}

inline std::string written_text(std::span<const token> tokens) {
  output_unit unit;
  for (const token& t : tokens)
    write_token(t, unit);
  return unit.buffered();
}

}  // namespace tilefuse::testing
