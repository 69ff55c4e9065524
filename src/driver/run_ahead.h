// Reading the rest of a long run of polygons for where its polygons end, with other threads
// reading stretches of the text ahead of the walk's thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "driver/run_in_slices.h"
#include "setup/counted_data.h"
#include "setup/drawing_tokens.h"
#include "tokens/token_list.h"

namespace tilefuse {

// What a walk has read of a run that is a group already: where its polygons end, the marks
// where slices of it may begin (a slice begins after two polygons at least, the marks at least
// `mark_gap` apart), and where its last polygon ends and on what line.
struct run_so_far {
  std::vector<std::size_t>& ends;
  std::vector<run_mark>& marks;
  std::size_t next_mark = 0;  // the offset from which the next mark is taken
  token_position after_last;
  std::int32_t last_line = 0;

  static constexpr std::size_t mark_gap = std::size_t{64} << 10;

  void add_end(token_position after, std::int32_t line) {
    ends.push_back(after.offset);
    if (after.offset >= next_mark && ends.size() >= 2) {
      marks.push_back({ends.size(), after});
      next_mark = after.offset + mark_gap;
    }
    after_last = after;
    last_line = line;
  }
};

struct run_ahead_threads {
  unsigned threads = 1;  // the caller's included
  std::size_t stretch_bytes = std::size_t{1} << 20;
  // How far past its stretch a reading goes on, so that the next stretch's reading, which
  // begins in the middle of a polygon as often as not, has found the run's polygons by then.
  std::size_t overlap_bytes = std::size_t{64} << 10;
  // Every stretch is waited for, none read by the caller because no thread had begun it, so
  // that what the caller takes does not hang on how the threads are timed.
  bool waits_for_every_stretch = false;
  std::size_t* taken = nullptr;  // where set, counts the stretches whose ends were taken
};

// Reads `run` on from after its last polygon to its end, as the walk's recogniser would,
// adding every polygon's end. The threads read stretches of the text ahead, each from the first
// line in it, noting where polygons end; where a stretch's ends meet the run's, offset and line,
// the ends from there on are the run's, up to where the stretch's reading broke, since a
// recogniser goes on from a polygon's end the same whatever came before. What no stretch
// settles the calling thread reads itself.
void read_rest_of_run(const token_list& list, const counted_data& data, const drawing_tokens& dt,
                      const run_ahead_threads& threads, run_so_far& run);

}  // namespace tilefuse
