#include "driver/polygon_walk.h"

#include <atomic>
#include <cstddef>
#include <optional>
#include <ostream>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "driver/group_pipeline.h"
#include "driver/partnerless_run.h"
#include "driver/polygon_recogniser.h"
#include "driver/run_ahead.h"
#include "driver/run_in_slices.h"
#include "driver/walk_in_chunks.h"
#include "engine/v3_engine.h"
#include "queues/postscript_path_queue.h"
#include "setup/counted_data.h"
#include "tokens/text_cursor.h"
#include "tokens/token_cursor.h"
#include "tokens/tokens.h"

namespace tilefuse {
namespace {

// Splits the queue into strata by point count, merges neighbours stratum by stratum and joins
// the strata back, ordered by point count; then writes the paths after one space.
void merge_and_write(ps_path_queue& ppq, std::int32_t m, const drawing_tokens& out_dt,
                     output_unit& unit, std::ostream& console) {
  if (ppq.n_paths >= 2) {
    stratify(ppq, false, console);
    v3_process(ppq, m, console);
    gather(ppq, true, console);
  }
  unit.put(' ');
  output(ppq, out_dt, unit);
}

// The settings every group is merged and written with.
struct group_settings {
  const token_list& list;
  const drawing_tokens& dt;
  const drawing_tokens& out_dt;
  std::int32_t m;
};

// A run of polygons [first, end) whose queue is not built yet: built where it is worked on,
// reported, and then copied when a coordinate is unusable, otherwise merged and written.
struct unbuilt_group {
  const group_settings& settings;
  token_position first;
  token_position end;
  std::int32_t last_line;
  std::int32_t polygons;
  std::vector<std::size_t> polygon_ends;

  std::int64_t operator()(ps_path_queue& ppq, output_unit& unit, std::ostream& console) const {
    run_queue_builder run(settings.list, first, ppq);
    run.read_again(first, polygon_ends);
    const group_queue_builder& group = *run.group();
    group.report_end(last_line, console);
    if (group.unusable()) {
      purge(settings.list, first, end, unit);
      return polygons;
    }
    merge_and_write(ppq, settings.m, settings.out_dt, unit, console);
    return ppq.n_paths;
  }
};

// A token read whole by the cursor that read it: the token cursor reads every token whole.
void read_whole(token_cursor&, token&) {}
void read_whole(text_cursor& cursor, token& t) {
  cursor.complete(t);
}
std::int32_t line_of(const token_cursor&, const token& t) {
  return t.line_number;
}
std::int32_t line_of(text_cursor& cursor, const token&) {
  return cursor.line_number();
}

class walk {
 public:
  walk(token_list& list, const counted_data& data, const group_settings& settings,
       group_pipeline& pipeline, group_watch* watch, walk_ahead* ahead, unsigned run_slices)
      : list_(list),
        data_(data),
        dt_(settings.dt),
        settings_(settings),
        pipeline_(pipeline),
        watch_(watch),
        ahead_(ahead),
        builds_every_run_(pipeline.workers() < 2 || watch != nullptr),
        run_slices_(builds_every_run_ ? 1 : run_slices) {}

  polygon_counts run();

 private:
  // What a step has read of the run at the front so far.
  struct step_reading {
    step_reading(const drawing_tokens& dt, token_position front)
        : recogniser(dt), after_last_fill(front), last_line(front.line_number) {}
    polygon_recogniser recogniser;
    std::optional<run_queue_builder> run;
    token_position after_last_fill;
    std::int32_t last_line;
    bool broke = false;
    bool at_counted_data = false;
    bool goes_on_whole = false;
    bool reads_rest_ahead = false;  // a long run, read on with other threads from here
  };

  void take_step(token& t, ps_path_queue& group);
  void take_read_ahead(walk_step& step);
  template <class Cursor>
  token_position read_on(Cursor& cursor, step_reading& r, ps_path_queue& ppq, token& t);
  output_unit& unit() { return pipeline_.unit(); }
  std::ostream& console() { return pipeline_.console(); }
  void copy_front_token();
  void copy_front_through(token_position end);
  void copy_counted_data(const token& first);
  void begin_group_line();
  void process_group(token_position end, std::int32_t last_line, std::int32_t polygons,
                     ps_path_queue& ppq, const group_queue_builder& builder, ps_path_queue& group);
  void hand_over_unbuilt(token_position end, std::int32_t last_line, std::int32_t polygons);
  void note_mark(token_position after);
  void build_in_slices(const step_reading& r, ps_path_queue& ppq, ps_path_queue& group);
  bool write_if_partnerless(const run_so_far& run, std::span<const run_mark> starts,
                            ps_path_queue& ppq);

  token_list& list_;
  const counted_data& data_;
  const drawing_tokens& dt_;
  const group_settings& settings_;
  group_pipeline& pipeline_;
  group_watch* watch_;
  walk_ahead* ahead_;  // null where the steps are not read ahead
  // Whether each run's queue is built as the walk reads it; otherwise a group's queue is built
  // by its worker, unless the run grows long. Reading a group twice pays only where the workers
  // are several: one worker alone would build and merge slower than the walk reads.
  const bool builds_every_run_;
  // Where not 1, a long run is read on for where its polygons end with this many threads, and
  // its queue then built in as many slices.
  const unsigned run_slices_;
  // Where the polygons of the run being read end, while its queue is not built: its worker
  // reads them again without telling them apart.
  std::vector<std::size_t> polygon_ends_;
  // Places in the run being read where a slice of it may begin (see run_so_far).
  std::vector<run_mark> marks_;
  std::size_t next_mark_ = 0;
  std::int32_t group_number_ = 0;
  polygon_counts counts_;
};

// Each group's records are built in an arena of their own, which goes with the group to be
// merged; whatever else the step builds is released before the group is handed over.
polygon_counts walk::run() {
  token t;
  while (!list_.empty()) {
    ps_path_queue group;
    {
      group_arena_in_force in_force(pipeline_.arena());
      take_step(t, group);
    }
    if (group.head != nullptr) {
      pipeline_.hand_over(group, {}, false,
                          [&settings = settings_](ps_path_queue& ppq, output_unit& unit,
                                                  std::ostream& console) -> std::int64_t {
                            merge_and_write(ppq, settings.m, settings.out_dt, unit, console);
                            return ppq.n_paths;
                          });
    }
  }
  pipeline_.finish();
  counts_.after += pipeline_.paths_written();
  return counts_;
}

// One run of polygons from the front, or what stands in the way of one. A group whose queue is
// built is moved into `group`; one whose queue is not is handed over as it stands.
//
// Where the walk does not build the run's queue, it looks at most tokens only for their kind and
// text, and the text cursor works out a token's layout, line and successor only where they are
// used; once it builds the queue, which takes every token whole, it reads on with the token
// cursor.
void walk::take_step(token& t, ps_path_queue& group) {
  if (ahead_ != nullptr) {
    if (walk_step* step = ahead_->step_at(list_.front()))
      return take_read_ahead(*step);
  }
  polygon_ends_.clear();
  marks_.clear();
  next_mark_ = list_.front().offset + run_so_far::mark_gap;
  ps_path_queue ppq;
  queue_owner owner(ppq);  // released on every exit but a hand-over
  step_reading r(dt_, list_.front());
  token_position after;
  if (builds_every_run_) {
    r.run.emplace(list_, list_.front(), ppq);
    token_cursor cursor(list_, list_.front());
    after = read_on(cursor, r, ppq, t);
  } else {
    text_cursor cursor(list_, list_.front());
    after = read_on(cursor, r, ppq, t);
    if (r.goes_on_whole) {
      token_cursor on_whole(list_, after);
      after = read_on(on_whole, r, ppq, t);
    }
  }
  if (r.recogniser.polygons() >= 2) {
    if (r.run)
      process_group(r.after_last_fill, r.last_line, r.recogniser.polygons(), ppq, *r.run->group(),
                    group);
    else if (r.reads_rest_ahead)
      build_in_slices(r, ppq, group);
    else
      hand_over_unbuilt(r.after_last_fill, r.last_line, r.recogniser.polygons());
  } else if (r.at_counted_data) {
    copy_counted_data(t);
  } else if (!r.broke) {  // the list ended inside a run too short to be a group
    copy_front_through(after);
  } else if (r.recogniser.goes_on_as_compound_path(t)) {
    copy_front_through(after_next_text(list_, data_, after, last_end_word(dt_)));
  } else if (is_drawing_word(t, dt_)) {
    copy_front_token();
  } else {
    copy_front_through(after);
  }
}

// Reads the step's tokens on from `cursor` up to the token that breaks the run, or the end;
// gives the position after the last token read. A text cursor stops where the walk begins to
// build the queue, with `goes_on_whole` set.
template <class Cursor>
token_position walk::read_on(Cursor& cursor, step_reading& r, ps_path_queue& ppq, token& t) {
  r.goes_on_whole = false;
  while (cursor.next(t)) {
    r.at_counted_data = t.kind == word_token && data_.begins_stretch(t);
    const recognised step = r.at_counted_data ? recognised::breaks : r.recogniser.accept(t);
    r.broke = step == recognised::breaks;
    if (r.broke) {
      if (r.at_counted_data)
        read_whole(cursor, t);
      break;
    }
    if (r.run) {
      read_whole(cursor, t);
      r.run->take(t);
    }
    if (step == recognised::completes_polygon) {
      r.after_last_fill = cursor.position();
      r.last_line = line_of(cursor, t);
      if (r.recogniser.polygons() == 2)
        begin_group_line();
      if (r.run) {
        r.run->complete_polygon(r.after_last_fill);
        continue;
      }
      polygon_ends_.push_back(r.after_last_fill.offset);
      if (r.after_last_fill.offset >= next_mark_)
        note_mark(r.after_last_fill);
      if (r.after_last_fill.offset - list_.front().offset < run_read_here_bytes)
        continue;
      if (run_slices_ > 1) {
        r.reads_rest_ahead = true;
        return r.after_last_fill;
      }
      r.run.emplace(list_, list_.front(), ppq);
      r.run->read_again(list_.front(), polygon_ends_);
      if constexpr (std::is_same_v<Cursor, text_cursor>) {
        r.goes_on_whole = true;
        return r.after_last_fill;
      }
    }
  }
  return cursor.position();
}

// A slice begins after two polygons at least, where the run becomes a group.
void walk::note_mark(token_position after) {
  if (run_slices_ == 1 || polygon_ends_.size() < 2)
    return;
  marks_.push_back({polygon_ends_.size(), after});
  next_mark_ = after.offset + run_so_far::mark_gap;
}

// The rest of the long run is read for its polygons' ends, and its queue then built in slices.
void walk::build_in_slices(const step_reading& r, ps_path_queue& ppq, ps_path_queue& group) {
  run_so_far run{polygon_ends_, marks_, next_mark_, r.after_last_fill, r.last_line};
  read_rest_of_run(list_, data_, dt_, {run_slices_}, run);
  // What the walk and the stretches it read itself left mapped of the run goes back: the slices
  // that read it again map it as they go, each giving back what it has read.
  list_.give_back_range(list_.front().offset, run.after_last.offset);
  const std::vector<run_mark> starts =
      slice_starts(marks_, list_.front().offset, run.after_last.offset, run_slices_);
  if (watch_ == nullptr && write_if_partnerless(run, starts, ppq))
    return;
  const group_queue_builder built =
      build_run_in_slices(list_, list_.front(), polygon_ends_, starts, ppq, pipeline_.arena());
  process_group(run.after_last, run.last_line, static_cast<std::int32_t>(polygon_ends_.size()), ppq,
                built, group);
}

// A long run whose paths share no edge, as a scatter plot's markers, comes out of merging as it
// went in, but for the order of its paths; its queue alone would take several times the memory
// of its text. So the run is first surveyed in slices without keeping a path, and where no edge
// is repeated it is written path by path, each built again from the text. A survey that meets a
// repeated edge ends at once, and one that finds a coordinate unusable leaves the run to be built
// as usual: false, nothing written and `ppq` left empty, as it came.
bool walk::write_if_partnerless(const run_so_far& run, std::span<const run_mark> starts,
                                ps_path_queue& ppq) {
  std::vector<std::int32_t> counts(polygon_ends_.size(), 0);
  std::atomic<bool> repeated{false};
  std::vector<edge_survey> surveys;
  surveys.reserve(starts.size() + 1);
  surveys.emplace_back(counts, 0, repeated);
  for (const run_mark& start : starts)
    surveys.emplace_back(counts, start.polygons, repeated);
  for (std::size_t k = 0; k < surveys.size(); ++k) {
    const std::size_t from = k == 0 ? list_.front().offset : starts[k - 1].at.offset;
    const std::size_t to = k < starts.size() ? starts[k].at.offset : run.after_last.offset;
    surveys[k].make_room(to - from);
  }
  std::vector<path_sink*> sinks;
  for (edge_survey& s : surveys)
    sinks.push_back(&s);
  std::optional<group_queue_builder> surveyed;
  try {
    surveyed.emplace(build_run_in_slices(list_, list_.front(), polygon_ends_, starts, ppq,
                                         pipeline_.arena(), sinks));
  } catch (const survey_stopped&) {
  }
  destroy(ppq);
  ppq = ps_path_queue{};
  if (!surveyed || surveyed->unusable() || surveys_share_an_edge(surveys))
    return false;
  surveys.clear();
  const auto polygons = static_cast<std::int32_t>(polygon_ends_.size());
  counts_.before += polygons;
  surveyed->report_end(run.last_line, console());
  const token_position first = list_.front();
  list_.set_front(run.after_last);
  ps_path_queue none;
  pipeline_.hand_over(
      none, {first.offset, run.after_last.offset}, true,
      [written = partnerless_run{list_, first, std::move(polygon_ends_), std::move(counts),
                                 settings_.m, settings_.out_dt, run_slices_}](
          ps_path_queue&, output_unit& unit, std::ostream& console) {
        return written.write(unit, console);
      },
      true);
  return true;
}

// A run becomes a group with its second polygon, and its line begins while the walk goes on
// reading it.
void walk::begin_group_line() {
  ++group_number_;
  std::ostream& out = console();
  out << "Group " << right_aligned(group_number_, 3) << ":";
  group_queue_builder::report_start(list_.front().line_number, out);
}

// Copies the front up to the counted data that `first` begins, and then the data byte for byte
// as it is, its layout included, so that its stated length still holds.
void walk::copy_counted_data(const token& first) {
  const std::size_t text_offset = static_cast<std::size_t>(first.text.data() - list_.text().data());
  copy_front_through(
      {text_offset - static_cast<std::size_t>(first.leading_spaces), first.line_number});
  const token_position from = list_.front();
  const token_position end = data_.after_stretch(first);
  pipeline_.make_room(end.offset - from.offset);
  unit().put(list_.text().substr(from.offset, end.offset - from.offset));
  list_.set_front(end);
}

// Writes the front of the list up to `end` unchanged.
void walk::copy_front_through(token_position end) {
  pipeline_.make_room(end.offset - list_.front().offset);
  purge(list_, list_.front(), end, unit());
  list_.set_front(end);
}

// A step read ahead does what the step read here would: its group's line begins before the
// group is handed over, as it would with the group's second polygon.
void walk::take_read_ahead(walk_step& step) {
  if (step.what == walk_step::outcome::copies)
    return copy_front_through(step.end);
  polygon_ends_ = std::move(step.polygon_ends);
  begin_group_line();
  hand_over_unbuilt(step.end, step.last_line, step.polygons);
}

// Only the front moves on, so every token passed since the front is looked at again.
void walk::copy_front_token() {
  token_position at = list_.front();
  token t;
  list_.next_token(at, t);
  pipeline_.make_room(at.offset - list_.front().offset);
  write_token(t, unit());
  list_.set_front(at);
}

// A usable group is shown to the watch and moved into `group`, to be merged and written in turn.
void walk::process_group(token_position end, std::int32_t last_line, std::int32_t polygons,
                         ps_path_queue& ppq, const group_queue_builder& builder,
                         ps_path_queue& group) {
  counts_.before += polygons;
  builder.report_end(last_line, console());
  if (builder.unusable()) {
    pipeline_.make_room(end.offset - list_.front().offset);
    purge(list_, list_.front(), end, unit());
    counts_.after += polygons;
  } else {
    if (watch_) {
      pipeline_.finish();  // the watch sees the output as it stands before the group
      watch_->queued(list_.front(), end, ppq);
    }
    list_.passed(end.offset);  // the group's text is not read while it merges
    group = ppq;
    ppq = ps_path_queue{};
  }
  list_.set_front(end);
}

// The walk reads on; the group's text is read again by its worker.
void walk::hand_over_unbuilt(token_position end, std::int32_t last_line, std::int32_t polygons) {
  counts_.before += polygons;
  const token_position first = list_.front();
  list_.set_front(end);
  ps_path_queue unbuilt;
  pipeline_.hand_over(
      unbuilt, {first.offset, end.offset}, true,
      unbuilt_group{settings_, first, end, last_line, polygons, std::move(polygon_ends_)});
}

}  // namespace

polygon_counts walk_token_list(token_list& list, const drawing_tokens& dt,
                               const drawing_tokens& out_dt, std::int32_t m, output_unit& unit,
                               std::ostream& console, group_watch* watch, int workers) {
  const counted_data data(list);
  return walk_token_list(list, data, dt, out_dt, m, unit, console, watch, workers);
}

polygon_counts walk_token_list(token_list& list, const counted_data& data, const drawing_tokens& dt,
                               const drawing_tokens& out_dt, std::int32_t m, output_unit& unit,
                               std::ostream& console, group_watch* watch, int workers) {
  return walk_token_list(list, data, dt, out_dt, m, unit, console, watch, workers,
                         default_walk_threads());
}

// Steps are read ahead only where the walk hands its groups over unbuilt.
polygon_counts walk_token_list(token_list& list, const counted_data& data, const drawing_tokens& dt,
                               const drawing_tokens& out_dt, std::int32_t m, output_unit& unit,
                               std::ostream& console, group_watch* watch, int workers,
                               const walk_threads& threads) {
  const group_settings settings{list, dt, out_dt, m};  // outlives the workers
  group_pipeline pipeline(unit, console, watch, workers);
  pipeline.read_again_from(list);
  const bool reads_ahead = pipeline.workers() >= 2 && watch == nullptr;
  walk_ahead ahead(list, data, dt, reads_ahead ? threads : walk_threads{});
  try {
    return walk(list, data, settings, pipeline, watch, reads_ahead ? &ahead : nullptr,
                threads.run_slices)
        .run();
  } catch (...) {
    pipeline.finish();  // the groups before the stop are written out; an earlier stop wins
    throw;
  }
}

}  // namespace tilefuse
