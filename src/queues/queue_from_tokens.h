// Building the queue of a polygon group from the group's tokens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>

#include "paths/path_from_tokens.h"
#include "queues/ps_path_queue.h"
#include "tokens/token.h"
#include "tokens/token_list.h"

namespace tilefuse {

// Takes the cleaned paths of a group instead of its queue, each with the number of its polygon
// among those the builder was handed (dropped ones included), and releases them.
class path_sink {
 public:
  virtual ~path_sink() = default;
  virtual void take(ps_path* path, std::size_t polygon) = 0;
};

// Builds a group's queue path by path, in file order. Each path is counted and cleaned, and kept
// when it has 3 points or more. The first unusable coordinate empties the queue (left
// initialised) and is kept; later paths are then released.
class group_queue_builder {
 public:
  // Resets `queue`'s six pointers and initialises it: a list it held before is not released.
  // With a `sink`, the paths that would be kept go to it, and the queue stays empty.
  explicit group_queue_builder(ps_path_queue& queue, path_sink* sink = nullptr);

  // Takes `path` (made with new) as tokens_to_ps_path or path_reader left it, `bad` being what
  // they gave.
  void add_read_path(ps_path* path, const std::optional<unusable_coordinate>& bad);

  const std::optional<unusable_coordinate>& unusable() const { return unusable_; }

  // Takes the paths and tallies of `later`, the builder of the polygons that follow this one's,
  // as if this one had been handed them: the first unusable coordinate of the two is kept, and
  // where there is one both queues are emptied. `later`'s queue is left without a path, or
  // released (destroy) when there is one.
  void append(group_queue_builder& later);

  // Continues the console line with " lines ", the group's first line and " ... ".
  static void report_start(std::int32_t first_line, std::ostream& console);
  // Ends it with the group's last line and the tallies of points and polygons read (dropped
  // ones included), or says that the group is copied unchanged because of its unusable
  // coordinate.
  void report_end(std::int32_t last_line, std::ostream& console) const;

 private:
  ps_path_queue& queue_;
  path_sink* sink_;
  std::size_t polygons_ = 0;  // handed to add_read_path
  std::optional<unusable_coordinate> unusable_;
  std::int64_t points_ = 0;
  std::int64_t paths_ = 0;
};

// Builds the queue of a run of polygons while a walk reads the run once: it is handed every token
// of the run in list order and told where each polygon ends. The run becomes a group with its
// second polygon; only then is the first one read again from the list, so that a lone polygon
// builds no path. Every later polygon's path is built from the tokens as they come.
class run_queue_builder {
 public:
  // The run begins at `run_start` of `list`; `queue` is set up once the run is a group.
  // With a `sink`, the group's builder sends its paths there (see group_queue_builder).
  run_queue_builder(const token_list& list, token_position run_start, ps_path_queue& queue,
                    path_sink* sink = nullptr);
  // Builds the polygons of a run that is a group already, from the end of one of its polygons
  // at `slice_start` on, apart from the polygons before: every polygon's path is built as it
  // comes, and `queue` is set up at once.
  struct later_slice {};
  run_queue_builder(const token_list& list, token_position slice_start, ps_path_queue& queue,
                    later_slice, path_sink* sink = nullptr);
  run_queue_builder(const run_queue_builder&) = delete;
  run_queue_builder& operator=(const run_queue_builder&) = delete;
  ~run_queue_builder();  // releases the path of a polygon not completed

  // The run's next token.
  void take(const token& t) {
    if (reader_)
      reader_->take(t);
  }
  // The polygon whose last token was the one taken last is complete; `after` is its successor.
  void complete_polygon(token_position after);

  // Takes the tokens from `from` on and completes a polygon at each of `ends`, the offsets after
  // the polygons in order, as take() and complete_polygon() would while a walk read them: for a
  // reader that reads the run again and knows where its polygons end. Like such a walk, it
  // completes no more polygons once an end is never reached. The text it has read is given back
  // every `give_back_bytes` as it goes: a run read in slices on several threads is held whole
  // until every slice is done, and would otherwise stay in memory beside all its paths.
  void read_again(token_position from, std::span<const std::size_t> ends);
  static constexpr std::size_t give_back_bytes = std::size_t{256} << 10;

  // Set once the run has two polygons: the group's queue so far.
  const group_queue_builder* group() const { return group_ ? &*group_ : nullptr; }

 private:
  void start_path();
  void end_path();
  void read_in_windows(token_position& at, std::span<const std::size_t> ends, std::size_t& polygon);
  void give_back_before(std::size_t offset);

  const token_list& list_;
  const token_position run_start_;
  ps_path_queue& queue_;
  path_sink* sink_;
  std::int32_t polygons_ = 0;
  token_position after_first_;  // after the run's first polygon
  std::optional<group_queue_builder> group_;
  ps_path* path_ = nullptr;  // of the polygon being read, once the first is complete
  std::optional<path_reader> reader_;
  std::size_t given_back_to_ = 0;  // read_again's text before this is given back
};

// Cuts the group [first, end) of `list` into polygons at each token equal to `end_word` (the first
// end-polygon word) and appends one cleaned path per polygon, in file order; a polygon left with
// fewer than 3 points is dropped. The first token never ends a polygon, and tokens after the last
// `end_word` make none. The queue's six pointers are reset and it is initialised: a list it held
// before is not released. `end_word` is a word token, as the drawing-operator scan learns them: the
// tokens are read once, and each coordinate pair is whole inside the polygon whose end word ends
// it.
//
// With `report`, continues the console line with " lines ", the first line, " ... " and then the
// last line and the tallies of points read and polygons read (dropped ones included).
//
// When a coordinate is unusable, nothing is built (the queue is left initialised and empty), the
// report line says the group is copied unchanged, and the coordinate is returned so the caller
// can copy the group's tokens as they stand.
std::optional<unusable_coordinate> tokens_to_ps_path_queue(const token_list& list,
                                                           token_position first, token_position end,
                                                           const token& end_word,
                                                           ps_path_queue& queue, bool report,
                                                           std::ostream& console);

// Cleans `path` (made by tokens_to_ps_path, owned by the caller until now) and appends it to
// `queue` when it keeps 3 points or more; otherwise releases it.
void add_cleaned_path(ps_path* path, ps_path_queue& queue);

// Cleans `path` (made with new) as add_cleaned_path does: the path where it keeps 3 points or
// more, otherwise null, the path released.
ps_path* cleaned_or_released(ps_path* path);

}  // namespace tilefuse
