// Moving tokens from the front of a list to the repaired file.
#pragma once

#include <vector>

#include "tokens/output_unit.h"
#include "tokens/token_list.h"

namespace tilefuse {

// Writes the file's leading comment lines and blank lines, unchanged and in order, and moves the
// list's front past them. Call before condense_null_tokens.
void purge_comments(token_list& list, output_unit& unit);

// Writes every token of the stretch [from, to) with write_token.
void purge(const token_list& list, token_position from, token_position to, output_unit& unit);

// Writes every token of a chain with write_token and empties the chain.
void purge(std::vector<token>& chain, output_unit& unit);

// Releases a chain without writing it.
inline void destroy(std::vector<token>& chain) {
  chain.clear();
}

}  // namespace tilefuse
