#include "queues/queue_from_tokens.h"

#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "param/console.h"
#include "param/param.h"
#include "paths/superfluous_points.h"
#include "tokens/string_utils.h"

namespace tilefuse {
namespace {

struct group_tally {
  std::int64_t points = 0;
  std::int64_t paths = 0;
  std::int32_t last_line = -1;  // of the last token read
};

// Builds, counts and cleans the path of the polygon's tokens and keeps it when it has 3 points
// or more.
std::optional<unusable_coordinate> add_polygon(std::span<const token> tokens, ps_path_queue& queue,
                                               group_tally& tally) {
  ps_path* path = new ps_path;
  std::optional<unusable_coordinate> bad = tokens_to_ps_path(tokens, *path);
  if (bad) {
    delete path;
    return bad;
  }
  tally.points += path->n_points;
  tally.paths += 1;
  add_cleaned_path(path, queue);
  return std::nullopt;
}

}  // namespace

void add_cleaned_path(ps_path* path, ps_path_queue& queue) {
  if (path->n_points > 0)
    remove_superfluous_points_v2(*path);
  if (path->n_points >= 3) {
    add_after_last(queue, path);
  } else {
    destroy(*path);
    delete path;
  }
}

std::optional<unusable_coordinate> tokens_to_ps_path_queue(const token_list& list,
                                                           token_position first, token_position end,
                                                           const token& end_word,
                                                           ps_path_queue& queue, bool report,
                                                           std::ostream& console) {
  queue = ps_path_queue{};
  init(queue);
  group_tally tally;
  tally.last_line = first.line_number;
  // Each polygon's tokens are kept as they are read, so that its path is built without reading
  // them again. They start with the previous polygon's end word (with the group's first token
  // for the first polygon), which is never compared itself and is passed over as a word.
  std::vector<token> polygon;
  token t;
  token_position at = first;
  if (at < end && list.next_token(at, t)) {
    tally.last_line = t.line_number;
    polygon.push_back(t);
  }
  if (report)
    console << " lines " << right_aligned(tally.last_line, 8) << " ... " << show_now;

  while (at < end && list.next_token(at, t)) {
    tally.last_line = t.line_number;
    polygon.push_back(t);
    if (!tok_eq_tok(t, end_word))
      continue;
    if (std::optional<unusable_coordinate> bad = add_polygon(polygon, queue, tally)) {
      destroy(queue);
      init(queue);
      if (report)
        console << "copied unchanged (unusable coordinate '" << bad->text << "' on line "
                << bad->line_number << ")" << nl << show_now;
      return bad;
    }
    polygon.assign(1, t);
  }

  if (report)
    console << right_aligned(tally.last_line, 8) << " ; " << right_aligned(tally.points, 12)
            << " points in " << right_aligned(tally.paths, 7) << " paths." << nl << show_now;
  return std::nullopt;
}

}  // namespace tilefuse
