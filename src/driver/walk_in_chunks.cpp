#include "driver/walk_in_chunks.h"

#include <algorithm>
#include <new>
#include <optional>
#include <string_view>
#include <thread>

#include "driver/polygon_recogniser.h"
#include "driver/stop_signals.h"
#include "setup/chunks_ahead.h"
#include "setup/scan_in_chunks.h"
#include "setup/text_chunk.h"
#include "tokens/text_cursor.h"

namespace tilefuse {

const token& last_end_word(const drawing_tokens& dt) {
  return dt.further_end_words.empty() ? dt.end : dt.further_end_words.back();
}

bool is_drawing_word(const token& t, const drawing_tokens& dt) {
  if (tok_eq_tok(t, dt.moveto) || tok_eq_tok(t, dt.lineto) || tok_eq_tok(t, dt.end))
    return true;
  for (const token& word : dt.further_end_words) {
    if (tok_eq_tok(t, word))
      return true;
  }
  return false;
}

namespace {

// As after_next_text, given up (nullopt) past `reach`.
std::optional<token_position> after_next_text_within(const token_list& list,
                                                     const counted_data& data, token_position at,
                                                     const token& word, std::size_t reach) {
  token t;
  for (token_position here = at; list.next_token(at, t); here = at) {
    if (data.begins_stretch(t))
      return here;
    if (same_text(t, word))
      break;
    if (at.offset > reach)
      return std::nullopt;
  }
  return at;
}

}  // namespace

token_position after_next_text(const token_list& list, const counted_data& data, token_position at,
                               const token& word) {
  return *after_next_text_within(list, data, at, word, SIZE_MAX);
}

namespace {

// The copies of consecutive steps are noted as one, as long as they begin this close to the
// first: the walk finds a step of its own among the noted ones at least this often.
constexpr std::size_t mark_gap = std::size_t{16} << 10;

// Where a step that found no group goes on: after the token that broke the run, or further (see
// walk::take_step in driver/polygon_walk.cpp); nullopt past `reach`.
std::optional<token_position> end_of_copy(const token_list& list, const counted_data& data,
                                          const drawing_tokens& dt,
                                          const polygon_recogniser& recogniser, bool broke,
                                          const token& t, token_position front,
                                          token_position after, std::size_t reach) {
  if (!broke)  // the list ended inside a run too short to be a group
    return after;
  if (recogniser.goes_on_as_compound_path(t))
    return after_next_text_within(list, data, after, last_end_word(dt), reach);
  if (is_drawing_word(t, dt)) {
    token first;
    list.next_token(front, first);
    return front;
  }
  return after;
}

// What the walk's step from `step.start` does, as the walk's thread reads it: a run of two
// polygons or more is a group, and whatever else breaks the run is copied up to where the walk
// goes on. Given up (false) when it reads past `reach`.
bool read_step(const token_list& list, const counted_data& data, const drawing_tokens& dt,
               std::size_t reach, walk_step& step) {
  const token_position front = step.start;
  text_cursor cursor(list, front);
  polygon_recogniser recogniser(dt);
  bool broke = false;
  bool at_counted_data = false;
  token t;
  while (cursor.next(t)) {
    at_counted_data = t.kind == word_token && data.begins_stretch(t);
    const recognised r = at_counted_data ? recognised::breaks : recogniser.accept(t);
    broke = r == recognised::breaks;
    if (broke)
      break;
    if (r == recognised::completes_polygon) {
      step.end = cursor.position();
      if (step.end.offset > reach)
        return false;
      step.last_line = cursor.line_number();
      step.polygon_ends.push_back(step.end.offset);
      if (step.end.offset - front.offset >= run_read_here_bytes && recogniser.polygons() >= 2) {
        // The walk's thread reads a long run whole itself: the chunk's steps end at its start.
        step.what = walk_step::outcome::walked_here;
        step.end = front;
        return true;
      }
    }
  }
  step.polygons = recogniser.polygons();
  if (step.polygons >= 2) {
    step.what = walk_step::outcome::groups;
    return true;
  }
  step.polygon_ends.clear();
  if (at_counted_data) {  // copied byte for byte, however long
    cursor.complete(t);
    step.what = walk_step::outcome::walked_here;
    step.end = data.after_stretch(t);
    return true;
  }
  step.what = walk_step::outcome::copies;
  const std::optional<token_position> end =
      end_of_copy(list, data, dt, recogniser, broke, t, front, cursor.position(), reach);
  if (!end || end->offset > reach || end->offset <= front.offset)
    return false;
  step.end = *end;
  return true;
}

void shift(token_position& at, std::int64_t lines) {
  at.line_number += static_cast<std::int32_t>(lines);
}

// A stretch of the text that one thread reads ahead, with the steps that start in it.
struct walk_chunk : text_chunk {
  std::vector<walk_step> steps;
};

}  // namespace

// The other threads, each reading the next chunk not taken yet, at most `window` chunks ahead of
// the one the walk is on, which waits for a chunk before it uses it.
class walk_ahead_threads {
 public:
  walk_ahead_threads(const token_list& list, const counted_data& data, const drawing_tokens& dt,
                     const walk_threads& threads)
      : list_(list),
        data_(data),
        dt_(dt),
        from_(list.front().offset),
        size_(threads.chunk_bytes),
        reach_(threads.chunk_bytes),
        most_steps_(threads.chunk_bytes / 64 + 16),
        ahead_(
            threads.threads + 3, [this](std::size_t k) { read_chunk(k, chunks_[k]); },
            threads.waits_for_every_chunk) {
    const std::size_t text_size = list.text().size();
    cut_into_chunks(chunks_, from_, text_size, size_);
    lines_ = list.front().line_number + line_ends_in(list.text(), from_, chunks_[0].end);
    // A reader that begins again gives back the text the one before it left: before the other
    // threads read it.
    list.passed(from_);
    // Where no thread can be had (a limit on the address space), the walk needs none. The
    // threads begin with the stop signals held back, so that the handler runs on the walk's.
    const stop_signals_held held;
    ahead_.start(chunks_.size(), threads.threads - 1);
  }

  walk_ahead_threads(const walk_ahead_threads&) = delete;
  walk_ahead_threads& operator=(const walk_ahead_threads&) = delete;

  bool has_threads() const { return ahead_.has_threads(); }
  walk_step* step_at(token_position front);

 private:
  void meet_chunks_up_to(std::size_t offset);
  void release(std::size_t k);
  void read_chunk(std::size_t k, walk_chunk& c) noexcept;
  void note_steps(std::size_t k, walk_chunk& c);

  const token_list& list_;
  const counted_data& data_;
  const drawing_tokens& dt_;
  const std::size_t from_;
  const std::size_t size_;
  const std::size_t reach_;       // how far past its chunk a step is followed
  const std::size_t most_steps_;  // noted in a chunk, which bounds the memory they take
  std::vector<walk_chunk> chunks_;

  // The walk's thread's: the chunk whose steps it takes, the line its start is on, and the
  // step it looks at next; the next chunk to meet, and the line it begins on.
  std::size_t current_ = SIZE_MAX;
  std::int64_t current_lines_ = 0;
  std::size_t p_ = 0;
  std::size_t k_ = 1;  // chunk 0 is the walk's
  std::int64_t lines_ = 0;

  chunks_ahead ahead_;  // last: its threads stop before the rest goes
};

// Every chunk that begins at `offset` or before is waited for in turn; the last is the one whose
// steps are taken from then on.
void walk_ahead_threads::meet_chunks_up_to(std::size_t offset) {
  if (k_ == chunks_.size() || offset < chunks_[k_].begin)
    return;
  ahead_.needed_from(std::min(chunks_.size() - 1, (offset - from_) / size_));
  for (; k_ < chunks_.size() && chunks_[k_].begin <= offset; ++k_) {
    if (current_ != SIZE_MAX)
      release(current_);
    walk_chunk& c = chunks_[k_];
    if (!ahead_.wait_for(k_))
      c.line_ends = line_ends_in(list_.text(), c.begin, c.end);
    current_ = k_;
    current_lines_ = lines_ + c.lines_before_start;
    lines_ += c.line_ends;
    p_ = 0;
  }
}

walk_step* walk_ahead_threads::step_at(token_position front) {
  meet_chunks_up_to(front.offset);
  if (current_ == SIZE_MAX)
    return nullptr;
  std::vector<walk_step>& steps = chunks_[current_].steps;
  while (p_ < steps.size() && steps[p_].start.offset < front.offset)
    ++p_;
  if (p_ == steps.size())
    return nullptr;
  walk_step& step = steps[p_];
  if (step.start.offset != front.offset ||
      step.start.line_number + current_lines_ != front.line_number)
    return nullptr;
  ++p_;
  if (step.what == walk_step::outcome::walked_here)
    return nullptr;
  shift(step.start, current_lines_);
  shift(step.end, current_lines_);
  step.last_line += static_cast<std::int32_t>(current_lines_);
  return &step;
}

// The walk is done with chunk k: its memory goes, and the window moves on.
void walk_ahead_threads::release(std::size_t k) {
  std::vector<walk_step>().swap(chunks_[k].steps);
  ahead_.release(k);
}

// A read that fails, or one that stops early, leaves the walk to take its steps from the last
// noted one on itself.
void walk_ahead_threads::read_chunk(std::size_t k, walk_chunk& c) noexcept {
  const std::string_view text = list_.text();
  if (c.find_start(text, data_)) {
    try {
      note_steps(k, c);
    } catch (...) {
      c.steps.clear();
    }
  }
  c.line_ends = line_ends_in(text, c.begin, c.end);
  // The chunk's text is read: a chunk the walk comes to long after, or passes over in a long
  // run, would otherwise keep it mapped; whoever reads it again maps it again.
  list_.give_back_range(c.begin, c.end);
}

void walk_ahead_threads::note_steps(std::size_t k, walk_chunk& c) {
  token_position front{c.start, 0};
  walk_step step;
  while (front.offset < c.end && !list_.is_end(front)) {
    if (!ahead_.needed(k) || c.steps.size() >= most_steps_)
      return;
    step.start = front;
    step.polygon_ends.clear();
    if (!read_step(list_, data_, dt_, c.end + reach_, step))
      return;
    if (step.end.offset <= step.start.offset) {  // a long run
      c.steps.push_back(std::move(step));
      return;
    }
    front = step.end;
    walk_step* last = c.steps.empty() ? nullptr : &c.steps.back();
    if (step.what == walk_step::outcome::copies && last != nullptr &&
        last->what == walk_step::outcome::copies &&
        step.start.offset - last->start.offset < mark_gap) {
      last->end = step.end;
      continue;
    }
    c.steps.push_back(std::move(step));
    step = walk_step{};
  }
}

// Two threads read ahead: on figures of many groups they read faster than the merge workers
// merge, and more would take cores from those. The text they have read stays in memory until the
// walk passes it, so their chunks are kept to 1 MB: 2 MB chunks were no faster and added a fifth
// to the peak memory of a 25 MB figure.
//
// A long run is read on and built on as many threads as there are cores, up to 8: on a run of
// 15 MB, 4 threads take its walk's step from about 95 ms to 50, 8 to 35, and more gain little;
// on fewer than 4 cores it is built as it is read, on the walk's thread.
walk_threads default_walk_threads() {
  const unsigned cores = std::thread::hardware_concurrency();
  walk_threads threads{cores < 6 ? 1u : 3u, std::size_t{1} << 20, std::size_t{8} << 20};
  threads.run_slices = cores < 4 ? 1u : std::min(cores, 8u);
  return threads;
}

walk_ahead::walk_ahead(const token_list& list, const counted_data& data, const drawing_tokens& dt,
                       const walk_threads& threads)
    : taken_(threads.taken) {
  const std::size_t left = list.text().size() - list.front().offset;
  if (threads.threads <= 1 || threads.chunk_bytes == 0 || left < threads.least_bytes ||
      left <= threads.chunk_bytes)
    return;
  // Short of memory for the chunks, the walk reads every step itself.
  try {
    threads_ = std::make_unique<walk_ahead_threads>(list, data, dt, threads);
  } catch (const std::bad_alloc&) {
    return;
  }
  if (!threads_->has_threads())
    threads_.reset();
}

walk_ahead::~walk_ahead() = default;

walk_step* walk_ahead::step_at(token_position front) {
  walk_step* step = threads_ ? threads_->step_at(front) : nullptr;
  if (step != nullptr && taken_ != nullptr)
    ++*taken_;
  return step;
}

}  // namespace tilefuse
