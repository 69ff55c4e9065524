// Where a polygon of the redefining form may begin, told without a trial, for a walk that looks
// at the tokens of a list in order.
#pragma once

#include <optional>

#include "tokens/token.h"
#include "tokens/token_list.h"

namespace tilefuse {

// A polygon that begins with a number reads every number up to the word after them and takes
// 2 of them before a moveto or 2k+3 before a procedure, k the third number from the end
// (read_form_polygon): of a run of numbers at most two places may begin one. Each run is read
// twice, once for its length and count, once for those places.
class redefining_starts {
 public:
  explicit redefining_starts(const token_list& list) : list_(list) {}

  // Whether a polygon may begin at `at`, whose token is `t`: false only where reading one
  // there fails before its trial runs any word. `at` is no earlier than the last one asked.
  bool may_begin(token_position at, const token& t) {
    if (!is_number(t))
      return t.text.starts_with('/');
    if (!(at < run_to_))
      find_places(at);
    return at == moveto_from_ || at == procedure_from_;
  }

 private:
  void find_places(token_position at);

  const token_list& list_;
  token_position run_to_;  // past the last number of the run
  std::optional<token_position> moveto_from_;
  std::optional<token_position> procedure_from_;
};

}  // namespace tilefuse
