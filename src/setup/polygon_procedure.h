// What a procedure of the file draws, when it draws one polygon from the numbers before it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "setup/word_definitions.h"
#include "tokens/token_list.h"

namespace tilefuse {

// The most operands a polygon procedure may take.
constexpr std::size_t max_procedure_operands = 32;

// A coordinate as the procedure computes it: a sum of its operands, each times a whole factor,
// plus a whole constant. Operand 0 is the first number written before the word.
struct operand_sum {
  std::vector<std::int32_t> factors;  // one per operand
  std::int64_t constant = 0;
};

struct procedure_point {
  operand_sum x;
  operand_sum y;
};

struct polygon_procedure {
  std::size_t n_operands = 0;
  std::vector<procedure_point> points;  // in drawing order, the moveto's first
  bool fills = false;                   // it ends by filling the polygon itself
  bool starts_afresh = false;           // it clears the current path first (newpath)
};

// Runs the definition of `word` on operands it takes from an empty stack, following the file's
// own definitions of the words it calls. Gives the polygon when the procedure takes its operands,
// leaves nothing behind and does no more than: stack and arithmetic operators on them (exch, dup,
// pop, copy, index, roll, neg, add, sub, and mul by a whole number), newpath before its moveto,
// one moveto, lineto and rlineto, closepath, and at the very end fill. Anything else, fewer than
// 3 points or more than max_procedure_operands operands gives none.
std::optional<polygon_procedure> read_polygon_procedure(std::string_view word,
                                                        const word_definitions& definitions,
                                                        const token_list& list);

}  // namespace tilefuse
