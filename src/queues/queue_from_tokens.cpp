#include "queues/queue_from_tokens.h"

#include <ostream>
#include <string>
#include <vector>

#include "param/console.h"
#include "param/param.h"
#include "paths/superfluous_points.h"
#include "tokens/string_utils.h"

namespace tilefuse {

group_queue_builder::group_queue_builder(ps_path_queue& queue) : queue_(queue) {
  queue = ps_path_queue{};
  init(queue);
}

void group_queue_builder::add_polygon(std::span<const token> tokens) {
  if (unusable_)
    return;
  ps_path* path = new ps_path;
  unusable_ = tokens_to_ps_path(tokens, *path);
  if (unusable_) {
    delete path;
    destroy(queue_);
    init(queue_);
    return;
  }
  points_ += path->n_points;
  paths_ += 1;
  add_cleaned_path(path, queue_);
}

void group_queue_builder::report_start(std::int32_t first_line, std::ostream& console) {
  console << " lines " << right_aligned(first_line, 8) << " ... " << show_now;
}

void group_queue_builder::report_end(std::int32_t last_line, std::ostream& console) const {
  if (unusable_) {
    console << "copied unchanged (unusable coordinate '" << unusable_->text << "' on line "
            << unusable_->line_number << ")" << nl << show_now;
    return;
  }
  console << right_aligned(last_line, 8) << " ; " << right_aligned(points_, 12) << " points in "
          << right_aligned(paths_, 7) << " paths." << nl << show_now;
}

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
  group_queue_builder builder(queue);
  std::int32_t last_line = first.line_number;
  // Each polygon's tokens are kept as they are read, so that its path is built without reading
  // them again. They start with the previous polygon's end word (with the group's first token
  // for the first polygon); the first token is never compared with the end word.
  std::vector<token> polygon;
  token t;
  token_position at = first;
  if (at < end && list.next_token(at, t)) {
    last_line = t.line_number;
    polygon.push_back(t);
  }
  if (report)
    group_queue_builder::report_start(last_line, console);

  while (!builder.unusable() && at < end && list.next_token(at, t)) {
    last_line = t.line_number;
    polygon.push_back(t);
    if (!tok_eq_tok(t, end_word))
      continue;
    builder.add_polygon(polygon);
    polygon.assign(1, t);
  }

  if (report)
    builder.report_end(last_line, console);
  return builder.unusable();
}

}  // namespace tilefuse
