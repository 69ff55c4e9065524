// What one drawing-word scan has found so far: the sets its runs were drawn with, and the best.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <vector>

#include "setup/absolute_fill_check.h"
#include "setup/drawing_token_set.h"
#include "setup/drawing_tokens.h"
#include "setup/run_walk.h"

namespace tilefuse {

// One scan's sets, in the order their first run was found, and the best of them so far. The
// walks must be taken in the order the scan makes them.
class scan_tally {
 public:
  // Writes the scan's heading.
  scan_tally(bool verbose, std::ostream& console);

  // Takes one walk of the scan, with the words it learnt in `candidate`; only a run of two or
  // more polygons counts.
  void take(const run_walk_result& walk, const drawing_token_set& candidate,
            absolute_fill_check& check);

  // The best set, after writing it; throws no_drawing_operators when there is none.
  drawing_tokens chosen();

 private:
  const bool verbose_;
  std::ostream& console_;
  std::vector<drawing_token_set> sets_;
  std::vector<bool> refused_;        // beside `sets_`, decided when a set is first found
  std::optional<std::size_t> best_;  // never a refused set
  std::int64_t best_count_ = 0;      // only a strictly greater total replaces the best
};

}  // namespace tilefuse
