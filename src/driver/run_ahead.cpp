#include "driver/run_ahead.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "driver/polygon_recogniser.h"
#include "setup/chunks_ahead.h"
#include "setup/scan_in_chunks.h"
#include "setup/text_chunk.h"
#include "tokens/text_cursor.h"

namespace tilefuse {
namespace {

// A place where a polygon ends, as a reading found it: the position after it, the line of its
// last token, and whether the reading broke before the next polygon ended.
struct end_found {
  token_position after;
  std::int32_t last_line = 0;
  bool breaks_after = false;
};

// Notes where polygons end from `from` on, until the reading passes `reach` or the text ends, or
// with `stops_at_break` at the first token that breaks the run. Where a token breaks the run, the
// reading begins again with a fresh recogniser, from that token; at counted data it stops.
// Gives false when it stopped before `reach` for any other reason than the text's end.
template <class Needed>
bool read_ends(const token_list& list, const counted_data& data, const drawing_tokens& dt,
               token_position from, std::size_t reach, bool stops_at_break,
               std::vector<end_found>& found, Needed needed) {
  text_cursor cursor(list, from);
  std::optional<polygon_recogniser> recogniser(std::in_place, dt);
  token t;
  while (cursor.next(t)) {
    if (t.kind == word_token && data.begins_stretch(t)) {
      if (!found.empty())
        found.back().breaks_after = true;
      return stops_at_break;
    }
    recognised r = recogniser->accept(t);
    if (r == recognised::breaks) {
      if (!found.empty())
        found.back().breaks_after = true;
      if (stops_at_break)
        return true;
      recogniser.emplace(dt);
      r = recogniser->accept(t);
      if (r == recognised::breaks) {
        recogniser.emplace(dt);
        continue;
      }
    }
    if (r == recognised::completes_polygon) {
      const token_position after = cursor.position();
      found.push_back({after, cursor.line_number(), false});
      if (after.offset >= reach)
        return true;
      if ((found.size() & 255) == 0 && !needed())
        return false;
    }
  }
  return true;
}

// A stretch of the text read on another thread, with the ends of polygons found in it.
struct stretch : text_chunk {
  bool whole = false;  // read up to its reach
  std::vector<end_found> ends;
};

class rest_of_run {
 public:
  rest_of_run(const token_list& list, const counted_data& data, const drawing_tokens& dt,
              const run_ahead_threads& threads, run_so_far& run)
      : list_(list),
        data_(data),
        dt_(dt),
        run_(run),
        from_(run.after_last.offset),
        overlap_(threads.overlap_bytes),
        taken_(threads.taken),
        ahead_(
            threads.threads + 2, [this](std::size_t k) { read_stretch(k, stretches_[k]); },
            threads.waits_for_every_stretch) {
    const std::size_t text_size = list.text().size();
    const std::size_t size = std::max<std::size_t>(threads.stretch_bytes, 1);
    cut_into_chunks(stretches_, from_, text_size, size);
    if (stretches_.size() > 1 && threads.threads > 1)
      ahead_.start(stretches_.size(), threads.threads - 1);
  }

  void read();

 private:
  std::size_t reach_of(std::size_t k) const {
    return std::min(list_.text().size(), stretches_[k].end + overlap_);
  }
  void read_stretch(std::size_t k, stretch& s) noexcept;
  bool read_here(std::size_t k);
  bool take_stretch(std::size_t k);
  void add_known_up_to(std::size_t n);

  const token_list& list_;
  const counted_data& data_;
  const drawing_tokens& dt_;
  run_so_far& run_;
  const std::size_t from_;
  const std::size_t overlap_;
  std::size_t* const taken_;
  std::vector<stretch> stretches_;
  // Ends of the run read and not yet added, after the run's last one.
  std::vector<end_found> known_;
  std::int64_t lines_at_begin_ = 0;  // the run's line where the stretch being taken begins
  chunks_ahead ahead_;               // last: its threads stop before the rest goes
};

void rest_of_run::read_stretch(std::size_t k, stretch& s) noexcept {
  const std::string_view text = list_.text();
  if (s.find_start(text, data_)) {
    try {
      s.whole = read_ends(list_, data_, dt_, {s.start, 0}, reach_of(k), false, s.ends,
                          [this, k] { return ahead_.needed(k); });
    } catch (...) {
      s.ends.clear();
      s.whole = false;
    }
  }
  s.line_ends = line_ends_in(text, s.begin, s.end);
  // The stretch's own text is read; the slices will map it again as they read it.
  list_.give_back_range(s.begin, s.end);
}

void rest_of_run::add_known_up_to(std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    run_.add_end(known_[i].after, known_[i].last_line);
  known_.erase(known_.begin(), known_.begin() + static_cast<std::ptrdiff_t>(n));
}

// Reads the run on from its last end known, up to the reach of stretch k or the run's end.
bool rest_of_run::read_here(std::size_t k) {
  const token_position from = known_.empty() ? run_.after_last : known_.back().after;
  const std::size_t before = known_.size();
  read_ends(list_, data_, dt_, from, reach_of(k), true, known_, [] { return true; });
  // The run ends where the reading stopped short of the reach, at the text's end included.
  return known_.size() == before || known_.back().breaks_after ||
         known_.back().after.offset < reach_of(k);
}

// Where the ends of stretch k, shifted to the run's lines, meet the run's (its last one added
// or those known), the run's ends go on as the stretch's, up to where it broke; false while the
// run goes on.
bool rest_of_run::take_stretch(std::size_t k) {
  stretch& s = stretches_[k];
  std::size_t i = 0;
  std::size_t j = 0;
  bool met = false;
  const std::int64_t lines = lines_at_begin_ + s.lines_before_start;
  const auto line_of = [lines](const end_found& e) {
    return static_cast<std::int64_t>(e.after.line_number) + lines;
  };
  // The run's last end added counts as known too.
  if (!s.ends.empty()) {
    const end_found last{run_.after_last, run_.last_line, false};
    const auto known_at = [&](std::size_t n) -> const end_found& {
      return n == 0 ? last : known_[n - 1];
    };
    std::size_t n = 0;
    while (n <= known_.size() && j < s.ends.size()) {
      const end_found& a = known_at(n);
      const end_found& b = s.ends[j];
      if (a.after.offset < b.after.offset) {
        ++n;
      } else if (b.after.offset < a.after.offset) {
        ++j;
      } else {
        met = a.after.line_number == line_of(b);
        break;
      }
    }
    i = n;
  }
  if (!met)
    return read_here(k);
  if (taken_ != nullptr)
    ++*taken_;
  // The run's ends are known_ up to i (known_at(i) included) and then the stretch's after j.
  add_known_up_to(i);
  known_.clear();
  if (s.ends[j].breaks_after)
    return true;
  for (std::size_t m = j + 1; m < s.ends.size(); ++m) {
    end_found e = s.ends[m];
    e.after.line_number = static_cast<std::int32_t>(line_of(e));
    e.last_line = static_cast<std::int32_t>(e.last_line + lines);
    known_.push_back(e);
    if (e.breaks_after)
      return true;
  }
  if (!s.whole)
    return read_here(k);
  return false;
}

void rest_of_run::read() {
  if (stretches_.empty())  // the run ends the text
    return;
  const std::string_view text = list_.text();
  lines_at_begin_ = run_.after_last.line_number;
  stretches_[0].line_ends = line_ends_in(text, stretches_[0].begin, stretches_[0].end);
  bool ended = read_here(0);
  for (std::size_t k = 1; !ended && k < stretches_.size(); ++k) {
    lines_at_begin_ += stretches_[k - 1].line_ends;
    ahead_.needed_from(k);
    if (!ahead_.has_threads() || !ahead_.wait_for(k)) {
      stretches_[k].line_ends = line_ends_in(text, stretches_[k].begin, stretches_[k].end);
      ended = read_here(k);
    } else {
      ended = take_stretch(k);
    }
    // What the run takes of the stretch is in known_ now: its memory goes, and the window moves.
    std::vector<end_found>().swap(stretches_[k].ends);
    ahead_.release(k);
    // The text before the stretch is read: whoever reads it again maps it again.
    list_.give_back_range(stretches_[k - 1].begin, stretches_[k].begin);
  }
  add_known_up_to(known_.size());
}

}  // namespace

void read_rest_of_run(const token_list& list, const counted_data& data, const drawing_tokens& dt,
                      const run_ahead_threads& threads, run_so_far& run) {
  rest_of_run(list, data, dt, threads, run).read();
}

}  // namespace tilefuse
