#include "queues/queue_from_tokens.h"

#include <cstdint>
#include <ostream>
#include <string>

#include "driver/param.h"
#include "paths/superfluous_points.h"
#include "tokens/string_utils.h"

namespace tilefuse {
namespace {

struct group_tally {
  std::int64_t points = 0;
  std::int64_t paths = 0;
  std::int32_t last_line = -1;  // of the last token read
};

// Reads on from `at` up to `end` until a token equal to `dt3`. On success `at` is past that token
// and `dt3_at` is its position.
bool find_end_word(const token_list& list, token_position& at, token_position end, const token& dt3,
                   token_position& dt3_at, group_tally& tally) {
  token t;
  while (at < end) {
    token_position here = at;
    if (!list.next_token(at, t))
      return false;
    tally.last_line = t.line_number;
    if (tok_eq_tok(t, dt3)) {
      dt3_at = here;
      return true;
    }
  }
  return false;
}

// Builds, counts and cleans the path of [from, to) and keeps it when it has 3 points or more.
std::optional<unusable_coordinate> add_polygon(const token_list& list, token_position from,
                                               token_position to, ps_path_queue& queue,
                                               group_tally& tally) {
  ps_path* path = new ps_path;
  std::optional<unusable_coordinate> bad = tokens_to_ps_path(list, from, to, *path);
  if (bad) {
    delete path;
    return bad;
  }
  tally.points += path->n_points;
  tally.paths += 1;
  if (path->n_points > 0)
    remove_superfluous_points_v2(*path);
  if (path->n_points >= 3) {
    add_after_last(queue, path);
  } else {
    destroy(*path);
    delete path;
  }
  return std::nullopt;
}

}  // namespace

std::optional<unusable_coordinate> tokens_to_ps_path_queue(const token_list& list,
                                                           token_position first, token_position end,
                                                           const token& dt3, ps_path_queue& queue,
                                                           bool report, std::ostream& console) {
  queue = ps_path_queue{};
  init(queue);
  group_tally tally;
  tally.last_line = first.line_number;
  token t;
  token_position at = first;
  if (at < end && list.next_token(at, t))
    tally.last_line = t.line_number;
  if (report)
    console << " lines " << right_aligned(tally.last_line, 8) << " ... " << std::flush;

  // Each polygon's stretch starts at the previous polygon's end word (at the group's first token
  // for the first polygon), which is never compared itself and is passed over as a word.
  token_position start = first;
  token_position dt3_at;
  while (find_end_word(list, at, end, dt3, dt3_at, tally)) {
    if (std::optional<unusable_coordinate> bad = add_polygon(list, start, at, queue, tally)) {
      destroy(queue);
      init(queue);
      if (report)
        console << "copied unchanged (unusable coordinate '" << bad->text << "' on line "
                << bad->line_number << ")" << nl << std::flush;
      return bad;
    }
    start = dt3_at;
  }

  if (report)
    console << right_aligned(tally.last_line, 8) << " ; " << right_aligned(tally.points, 12)
            << " points in " << right_aligned(tally.paths, 7) << " paths." << nl << std::flush;
  return std::nullopt;
}

}  // namespace tilefuse
