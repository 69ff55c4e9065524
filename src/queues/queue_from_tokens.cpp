#include "queues/queue_from_tokens.h"

#include <ostream>
#include <string>

#include "param/console.h"
#include "param/param.h"
#include "paths/superfluous_points.h"
#include "tokens/string_utils.h"
#include "tokens/token_window.h"

namespace tilefuse {

group_queue_builder::group_queue_builder(ps_path_queue& queue, path_sink* sink)
    : queue_(queue), sink_(sink) {
  queue = ps_path_queue{};
  init(queue);
}

void group_queue_builder::add_read_path(ps_path* path,
                                        const std::optional<unusable_coordinate>& bad) {
  const std::size_t polygon = polygons_++;
  if (unusable_ || bad) {
    if (!bad)
      destroy(*path);  // an unusable path is left empty
    delete path;
    if (!unusable_) {
      unusable_ = bad;
      destroy(queue_);
      init(queue_);
    }
    return;
  }
  points_ += path->n_points;
  paths_ += 1;
  if (sink_ == nullptr) {
    add_cleaned_path(path, queue_);
  } else if (ps_path* kept = cleaned_or_released(path)) {
    sink_->take(kept, polygon);
  }
}

void group_queue_builder::append(group_queue_builder& later) {
  if (!unusable_ && later.unusable_) {
    unusable_ = later.unusable_;
    destroy(queue_);
    init(queue_);
  }
  if (unusable_) {
    destroy(later.queue_);
    return;
  }
  append_paths(queue_, later.queue_);
  points_ += later.points_;
  paths_ += later.paths_;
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

ps_path* cleaned_or_released(ps_path* path) {
  if (path->n_points > 0)
    remove_superfluous_points_v2(*path);
  if (path->n_points >= 3)
    return path;
  destroy(*path);
  delete path;
  return nullptr;
}

void add_cleaned_path(ps_path* path, ps_path_queue& queue) {
  if (ps_path* kept = cleaned_or_released(path))
    add_after_last(queue, kept);
}

run_queue_builder::run_queue_builder(const token_list& list, token_position run_start,
                                     ps_path_queue& queue, path_sink* sink)
    : list_(list), run_start_(run_start), queue_(queue), sink_(sink) {}

run_queue_builder::run_queue_builder(const token_list& list, token_position slice_start,
                                     ps_path_queue& queue, later_slice, path_sink* sink)
    : list_(list), run_start_(slice_start), queue_(queue), sink_(sink), polygons_(2) {
  group_.emplace(queue_, sink_);
  start_path();
}

run_queue_builder::~run_queue_builder() {
  if (path_ == nullptr)
    return;
  if (!reader_->finish())
    destroy(*path_);
  delete path_;
}

void run_queue_builder::complete_polygon(token_position after) {
  ++polygons_;
  if (polygons_ == 1) {
    after_first_ = after;
    start_path();
    return;
  }
  if (polygons_ == 2) {
    group_.emplace(queue_, sink_);
    ps_path* first = new ps_path;
    group_->add_read_path(first, tokens_to_ps_path(list_, run_start_, after_first_, *first));
  }
  end_path();
  start_path();
}

void run_queue_builder::start_path() {
  path_ = new ps_path;
  reader_.emplace(*path_, list_.text().data() + list_.text().size());
}

void run_queue_builder::end_path() {
  const std::optional<unusable_coordinate> bad = reader_->finish();
  reader_.reset();
  ps_path* path = path_;
  path_ = nullptr;
  group_->add_read_path(path, bad);
}

void run_queue_builder::read_again(token_position from, std::span<const std::size_t> ends) {
  given_back_to_ = from.offset;
  token_position at = from;
  std::size_t polygon = 0;
  token t;
  for (;;) {
    read_in_windows(at, ends, polygon);
    if (polygon == ends.size() || !list_.next_token(at, t))
      return;
    // A token no window settles, read as the token cursor reads it.
    take(t);
    if (at.offset == ends[polygon]) {
      complete_polygon(at);
      give_back_before(at.offset);
      if (++polygon == ends.size())
        return;
    }
  }
}

void run_queue_builder::give_back_before(std::size_t offset) {
  if (offset - given_back_to_ < give_back_bytes)
    return;
  list_.give_back_range(given_back_to_, offset);
  given_back_to_ = offset;
}

// The token cursor's reading of its window (tokens/token_cursor.h), cut down to what a path is
// read from: a token's text, whether it is a number, and its line; and its successor, to know
// where polygons end and where the next window begins. The state stays in registers, which the
// cursor, handing out whole tokens, cannot offer. Reads on from `at` until every polygon from
// `polygon` on is complete, or until a window cannot settle the next token, with `at` on it.
void run_queue_builder::read_in_windows(token_position& at, std::span<const std::size_t> ends,
                                        std::size_t& polygon) {
  const std::string_view text = list_.text();
  const bool condensed = list_.condensed();
  for (;;) {
    token_window w;
    if (polygon == ends.size() || !classify_window(text, at.offset, w))
      return;
    const std::size_t window = at.offset;
    std::uint64_t starts = w.starts;
    std::uint64_t last_bytes = w.last_bytes;
    bool read_any = false;
    for (std::uint64_t rest = starts & (starts - 1); rest != 0; rest = starts & (starts - 1)) {
      const std::uint64_t first = starts & ~rest;
      const std::uint64_t last = last_bytes & -last_bytes;
      const std::uint64_t next = rest & -rest;
      const std::uint64_t gap = w.line_ends & (next - (last << 1));
      std::int32_t line_ends = gap != 0 ? 1 : 0;
      if ((gap & (gap - 1)) != 0) {
        if (!condensed)
          return;  // the blank lines are tokens of their own
        line_ends = __builtin_popcountll(gap);
      }
      const unsigned s = static_cast<unsigned>(__builtin_ctzll(first));
      const unsigned e = static_cast<unsigned>(__builtin_ctzll(last)) + 1;
      const unsigned successor = 64 - static_cast<unsigned>(__builtin_clzll(gap | last));
      if (reader_)
        reader_->take(std::string_view(text.data() + window + s, e - s),
                      (w.after_numbers & (last << 1)) != 0, at.line_number);
      at.offset = window + successor;
      at.line_number += line_ends;
      starts = rest;
      last_bytes &= last_bytes - 1;
      read_any = true;
      if (at.offset == ends[polygon]) {
        complete_polygon(at);
        give_back_before(at.offset);
        if (++polygon == ends.size())
          return;
      }
    }
    if (!read_any)
      return;
  }
}

std::optional<unusable_coordinate> tokens_to_ps_path_queue(const token_list& list,
                                                           token_position first, token_position end,
                                                           const token& end_word,
                                                           ps_path_queue& queue, bool report,
                                                           std::ostream& console) {
  group_queue_builder builder(queue);
  std::int32_t last_line = first.line_number;
  // Each polygon's path is built as its tokens are read. A polygon's tokens start with the
  // previous polygon's end word (with the group's first token for the first polygon); the first
  // token is never compared with the end word. The path of the tokens after the last end word is
  // released unused.
  ps_path* path = new ps_path;
  std::optional<path_reader> reader(std::in_place, *path);
  token t;
  token_position at = first;
  if (at < end && list.next_token(at, t)) {
    last_line = t.line_number;
    reader->take(t);
  }
  if (report)
    group_queue_builder::report_start(last_line, console);

  while (!builder.unusable() && at < end && list.next_token(at, t)) {
    last_line = t.line_number;
    reader->take(t);
    if (!tok_eq_tok(t, end_word))
      continue;
    builder.add_read_path(path, reader->finish());
    path = new ps_path;
    reader.emplace(*path);
    reader->take(t);
  }
  if (!reader->finish())
    destroy(*path);
  delete path;

  if (report)
    builder.report_end(last_line, console);
  return builder.unusable();
}

}  // namespace tilefuse
