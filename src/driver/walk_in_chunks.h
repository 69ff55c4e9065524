// The walk's steps read ahead on other threads, so that the walk's thread mostly takes what they
// found instead of reading every token itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "driver/polygon_walk.h"
#include "setup/counted_data.h"
#include "setup/drawing_tokens.h"
#include "tokens/token_list.h"

namespace tilefuse {

struct walk_threads {
  unsigned threads = 1;          // the walk's thread included
  std::size_t chunk_bytes = 0;   // of the text each other thread reads at a time
  std::size_t least_bytes = 0;   // a shorter text is walked by the walk's thread alone
  std::size_t* taken = nullptr;  // where set, counts the steps the walk took as read ahead
  // The walk waits for every chunk to be read by another thread instead of reading one that no
  // thread has begun itself, so that what it takes does not hang on how the threads are timed.
  bool waits_for_every_chunk = false;
  // The threads, the walk's included, that read a long run on for where its polygons end and
  // then build its queue in slices (driver/run_ahead.h, driver/run_in_slices.h); 1: it is built
  // on the walk's thread as it is read.
  unsigned run_slices = 1;
};

// A few threads beside the merge workers, which take most cores; none on few cores.
walk_threads default_walk_threads();

// A run read on the walk's thread, once it is long: a large group is merged there, and reading
// it twice would cost more than it spares.
constexpr std::size_t run_read_here_bytes = std::size_t{2} << 20;

const token& last_end_word(const drawing_tokens& dt);
bool is_drawing_word(const token& t, const drawing_tokens& dt);

// The position after the next token from `at` on whose text is that of `word`, or the end; or
// the position of counted data met first.
token_position after_next_text(const token_list& list, const counted_data& data, token_position at,
                               const token& word);

// What one step of the walk does from its start, found without writing anything: it copies the
// text up to `end`, or makes a group of the run up to `end` whose queue its worker builds, or it
// is one the walk's thread takes itself (a long run, counted data).
struct walk_step {
  enum class outcome { copies, groups, walked_here };
  outcome what = outcome::copies;
  token_position start;
  token_position end;
  std::int32_t last_line = 0;             // of a group's last polygon
  std::int32_t polygons = 0;              // of a group
  std::vector<std::size_t> polygon_ends;  // of a group: the offsets after its polygons
};

class walk_ahead_threads;

// The steps of a walk over `list` from its front, read ahead in chunks. The walk asks for the
// step from each of its fronts in order; where a chunk's steps reached the same front, line
// included, the steps from there on are the same as the walk's, and the walk takes them.
class walk_ahead {
 public:
  walk_ahead(const token_list& list, const counted_data& data, const drawing_tokens& dt,
             const walk_threads& threads);
  ~walk_ahead();
  walk_ahead(const walk_ahead&) = delete;
  walk_ahead& operator=(const walk_ahead&) = delete;

  // The step from `front` when it was read ahead, to be taken as it is; null when the walk's
  // thread must take it itself. `front` only moves on from one call to the next.
  walk_step* step_at(token_position front);

 private:
  std::unique_ptr<walk_ahead_threads> threads_;
  std::size_t* taken_;
};

// walk_token_list with the steps read ahead as `threads` says.
polygon_counts walk_token_list(token_list& list, const counted_data& data, const drawing_tokens& dt,
                               const drawing_tokens& out_dt, std::int32_t m, output_unit& unit,
                               std::ostream& console, group_watch* watch, int workers,
                               const walk_threads& threads);

}  // namespace tilefuse
