#include "setup/scan_in_chunks.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "setup/chunks_ahead.h"
#include "setup/text_chunk.h"

namespace tilefuse {
namespace {

// A start of a chunk's walks is noted at least this often, so that the calling thread, once on
// the same starts, finds out soon.
constexpr std::size_t mark_gap = std::size_t{16} << 10;

// A walk of a chunk: a run the tallies take, or only a start on the way.
struct noted_walk {
  scan_state state;
  bool counted = false;
  run_walk_result walk;
  drawing_token_set candidate;
};

// A stretch of the text that one thread walks ahead, with the walks that start in it.
struct chunk : text_chunk {
  std::vector<noted_walk> walks;
  std::optional<scan_state> exit;  // the first start at `end` or after, when the walks got there
};

void shift(token_position& at, std::int32_t lines) {
  at.line_number += lines;
}

void shift(scan_state& s, std::int32_t lines) {
  shift(s.start, lines);
  shift(s.one_word_start, lines);
}

void shift(token& t, std::int32_t lines) {
  if (t.has_text())
    t.line_number += lines;
}

void shift(noted_walk& w, std::int32_t lines) {
  shift(w.state, lines);
  shift(w.walk.after_run_end, lines);
  shift(w.walk.after_leading_numbers, lines);
  drawing_tokens& dt = w.candidate.dt;
  shift(dt.moveto, lines);
  shift(dt.lineto, lines);
  shift(dt.end, lines);
  for (token& t : dt.further_end_words)
    shift(t, lines);
}

// The other threads, each walking the next chunk not taken yet, at most `window` chunks ahead of
// the one the calling thread is on, which waits for a chunk before it uses it.
class walks_ahead {
 public:
  walks_ahead(const scan_chain& chain, bool one_word, std::vector<chunk>& chunks,
              std::size_t chunk_bytes, unsigned workers)
      : chain_(chain),
        one_word_(one_word),
        chunks_(chunks),
        reach_(chunk_bytes),
        most_walks_(chunk_bytes / 128 + 16),
        ahead_(workers + 4, [this](std::size_t k) { walk(k, chunks_[k]); }) {
    ahead_.start(chunks.size(), workers);
  }

  bool has_threads() const { return ahead_.has_threads(); }

  // Chunk k (k >= 1), once its walks are made, the calling thread's from then on. One that no
  // thread has begun is left to the calling thread, which walks it at once: false.
  bool wait_for(std::size_t k) { return ahead_.wait_for(k); }

  // The calling thread is done with chunk k: its memory goes, and the window moves on.
  void release(std::size_t k) {
    std::vector<noted_walk>().swap(chunks_[k].walks);
    ahead_.release(k);
  }

  // The calling thread starts beyond the chunks before k: their walks would not be used.
  void needed_from(std::size_t k) { ahead_.needed_from(k); }

 private:
  // A walk that fails, or one that stops early, leaves the calling thread to walk from the last
  // noted walk on.
  void walk(std::size_t k, chunk& c) noexcept {
    const std::string_view text = chain_.list().text();
    if (c.find_start(text, chain_.data())) {
      try {
        note_walks(k, c);
      } catch (...) {
        c.walks.clear();
        c.exit.reset();
      }
    }
    c.line_ends = c.exit ? line_ends_by_exit(text, c) : line_ends_in(text, c.begin, c.end);
  }

  // The walks counted the lines up to their exit, which lies near the chunk's end: only the
  // lines between the two are counted again. Were a walk's count of lines to differ, the calling
  // thread would find no start of its own among the chunks' noted walks, and walk them all.
  static std::int64_t line_ends_by_exit(std::string_view text, const chunk& c) {
    const token_position exit = c.exit->from();
    const std::int64_t to_exit = c.lines_before_start + exit.line_number;
    return exit.offset >= c.end ? to_exit - line_ends_in(text, c.end, exit.offset)
                                : to_exit + line_ends_in(text, exit.offset, c.end);
  }

  void note_walks(std::size_t k, chunk& c) {
    scan_state s = chain_.state_at({c.start, 0}, one_word_);
    drawing_token_set candidate;
    std::size_t marked = 0;
    while (!chain_.ended(s)) {
      const std::size_t from = s.from().offset;
      if (from >= c.end)
        break;
      if (!ahead_.needed(k) || c.walks.size() >= most_walks_)
        return;
      const std::optional<run_walk_result> walk = chain_.walk_within(s, candidate, c.end + reach_);
      if (!walk)
        return;
      if (walk->n_polygons >= 2) {
        c.walks.push_back({s, true, *walk, candidate});
        marked = from;
      } else if (c.walks.empty() || from - marked >= mark_gap) {
        c.walks.push_back({s, false, {}, {}});
        marked = from;
      }
      chain_.advance(s, *walk);
    }
    c.exit = s;
  }

  const scan_chain& chain_;
  const bool one_word_;
  std::vector<chunk>& chunks_;
  const std::size_t reach_;       // how far past its chunk a walk is followed
  const std::size_t most_walks_;  // noted in a chunk, which bounds the memory they take
  chunks_ahead ahead_;            // last: its threads stop before the rest goes
};

// Takes the chunk's noted walks from walks[p] on, whose start is `s`'s, and moves `s` past them.
void take_noted(chunk& c, std::size_t p, std::int32_t lines, const scan_chain& chain, scan_state& s,
                scan_tallies& tallies) {
  for (std::size_t q = p; q < c.walks.size(); ++q) {
    noted_walk& w = c.walks[q];
    shift(w, lines);
    chain.list().passed(w.state.from().offset);
    if (w.counted)
      tallies.take(chain, w.state, w.walk, w.candidate);
  }
  if (c.exit) {
    s = *c.exit;
    shift(s, lines);
    return;
  }
  const noted_walk& last = c.walks.back();
  s = last.state;
  if (last.counted)
    chain.advance(s, last.walk);
}

// Walks from `s` until its start is one of the chunk's noted walks, then takes those; in both
// cases until `s` is past the chunk. `lines` is the line number of the chunk's start.
void meet_chunk(chunk& c, std::int32_t lines, const scan_chain& chain, scan_state& s,
                scan_tallies& tallies, drawing_token_set& candidate) {
  std::size_t p = 0;
  while (!chain.ended(s) && s.from().offset < c.end) {
    while (p < c.walks.size() && c.walks[p].state.from() < s.from())
      ++p;
    if (p < c.walks.size()) {
      scan_state noted = c.walks[p].state;
      shift(noted, lines);
      if (same_state(noted, s)) {
        take_noted(c, p, lines, chain, s, tallies);
        p = c.walks.size();
        continue;
      }
    }
    scan_step(chain, s, tallies, candidate);
  }
}

}  // namespace

namespace {

// Whether a line that begins at `at` holds a token: a blank line is never where a start is, as
// a condensed list reads it with the token before it.
bool holds_token(std::string_view text, std::size_t at, std::size_t& token_at) {
  while (at < text.size() && text[at] == ' ')
    ++at;
  token_at = at;
  if (at == text.size() || text[at] == '\n')
    return false;
  return !(text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n');
}

}  // namespace

std::size_t line_to_start_at(std::string_view text, const counted_data& data, std::size_t at,
                             std::size_t limit) {
  while (at < limit) {
    if (at > 0 && text[at - 1] != '\n') {
      const std::size_t line_end = text.substr(0, limit).find('\n', at);
      if (line_end == std::string_view::npos)
        return std::string_view::npos;
      at = line_end + 1;
      continue;
    }
    std::size_t token_at = at;
    if (!holds_token(text, at, token_at)) {
      at = token_at + 1;
      continue;
    }
    const std::size_t after_data = data.end_of_stretch_holding(token_at);
    if (after_data == std::string_view::npos)
      return at < limit ? at : std::string_view::npos;
    at = after_data;
  }
  return std::string_view::npos;
}

std::int64_t line_ends_in(std::string_view text, std::size_t from, std::size_t to) {
  return std::count(text.begin() + static_cast<std::ptrdiff_t>(from),
                    text.begin() + static_cast<std::ptrdiff_t>(to), '\n');
}

// The calling thread mostly waits for the others, so two threads are no faster than one.
scan_threads default_scan_threads() {
  const unsigned cores = std::thread::hardware_concurrency();
  return {cores <= 2 ? 1 : std::min(cores, 8u), std::size_t{2} << 20, std::size_t{8} << 20};
}

void scan_in_chunks(const scan_chain& chain, scan_state& s, scan_tallies& tallies,
                    const scan_threads& threads) {
  const token_list& list = chain.list();
  const std::string_view text = list.text();
  const std::size_t from = s.from().offset;
  const std::size_t size = threads.chunk_bytes;
  if (threads.threads <= 1 || size == 0 || text.size() - from < threads.least_bytes ||
      text.size() - from <= size)
    return scan_alone(chain, s, tallies);
  // The chunks' bounds are found by the threads that walk them, which read only that text.
  std::vector<chunk> chunks;
  cut_into_chunks(chunks, from, text.size(), size);
  // A reader that begins again gives back the text the one before it left: before the other
  // threads read it.
  list.passed(from);
  walks_ahead ahead(chain, s.one_word, chunks, size, threads.threads - 1);
  if (!ahead.has_threads())
    return scan_alone(chain, s, tallies);
  drawing_token_set candidate;
  std::int64_t lines = s.from().line_number + line_ends_in(text, from, chunks[0].end);
  std::size_t k = 1;
  while (!chain.ended(s)) {
    if (k == chunks.size() || s.from().offset < chunks[k].begin) {
      scan_step(chain, s, tallies, candidate);
      continue;
    }
    const std::size_t on = std::min(chunks.size() - 1, (s.from().offset - from) / size);
    ahead.needed_from(on);
    for (; k <= on; ++k) {
      chunk& c = chunks[k];
      if (!ahead.wait_for(k))
        c.line_ends = line_ends_in(text, c.begin, c.end);
      if (k == on)
        meet_chunk(c, static_cast<std::int32_t>(lines + c.lines_before_start), chain, s, tallies,
                   candidate);
      lines += c.line_ends;
      ahead.release(k);
    }
  }
}

}  // namespace tilefuse
