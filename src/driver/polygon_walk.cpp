#include "driver/polygon_walk.h"

#include <ostream>

#include "driver/group_pipeline.h"
#include "driver/polygon_recogniser.h"
#include "engine/v3_engine.h"
#include "queues/postscript_path_queue.h"
#include "setup/counted_data.h"
#include "tokens/token_cursor.h"
#include "tokens/tokens.h"

namespace tilefuse {
namespace {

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

class walk {
 public:
  walk(token_list& list, const counted_data& data, const drawing_tokens& dt,
       group_pipeline& pipeline, group_watch* watch)
      : list_(list), data_(data), dt_(dt), pipeline_(pipeline), watch_(watch) {}

  polygon_counts run();

 private:
  void take_step(token& t, ps_path_queue& group);
  output_unit& unit() { return pipeline_.unit(); }
  std::ostream& console() { return pipeline_.console(); }
  void copy_front_token();
  void copy_front_through(token_position end);
  void copy_counted_data(const token& first);
  token_position after_next_text(token_position at, const token& word) const;
  void begin_group_line();
  void process_group(token_position end, std::int32_t last_line, std::int32_t polygons,
                     ps_path_queue& ppq, const group_queue_builder& builder, ps_path_queue& group);

  token_list& list_;
  const counted_data& data_;
  const drawing_tokens& dt_;
  group_pipeline& pipeline_;
  group_watch* watch_;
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
    if (group.head != nullptr)
      pipeline_.hand_over(group);
  }
  pipeline_.finish();
  counts_.after += pipeline_.paths_written();
  return counts_;
}

// One run of polygons from the front, or what stands in the way of one. A group cut out is moved
// into `group`.
void walk::take_step(token& t, ps_path_queue& group) {
  polygon_recogniser recogniser(dt_);
  ps_path_queue ppq;
  queue_owner owner(ppq);  // released on every exit but a hand-over
  run_queue_builder run(list_, list_.front(), ppq);
  // The cursor's position is read only where it is used: copying it after every token would
  // load it back right after the cursor stored it.
  token_cursor cursor(list_, list_.front());
  token_position after_last_fill = list_.front();
  std::int32_t last_line = after_last_fill.line_number;
  bool broke = false;
  bool at_counted_data = false;
  while (cursor.next(t)) {
    at_counted_data = t.kind == word_token && data_.begins_stretch(t);
    const recognised step = at_counted_data ? recognised::breaks : recogniser.accept(t);
    broke = step == recognised::breaks;
    if (broke)
      break;
    run.take(t);
    if (step == recognised::completes_polygon) {
      after_last_fill = cursor.position();
      last_line = t.line_number;
      if (recogniser.polygons() == 2)
        begin_group_line();
      run.complete_polygon(after_last_fill);
    }
  }
  const token_position after = cursor.position();
  if (const group_queue_builder* builder = run.group()) {
    process_group(after_last_fill, last_line, recogniser.polygons(), ppq, *builder, group);
  } else if (at_counted_data) {
    copy_counted_data(t);
  } else if (!broke) {  // the list ended inside a run too short to be a group
    copy_front_through(after);
  } else if (recogniser.goes_on_as_compound_path(t)) {
    copy_front_through(after_next_text(after, last_end_word(dt_)));
  } else if (is_drawing_word(t, dt_)) {
    copy_front_token();
  } else {
    copy_front_through(after);
  }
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

// The position after the next token from `at` on whose text is that of `word`, or the end; or
// the position of counted data met first.
token_position walk::after_next_text(token_position at, const token& word) const {
  token t;
  for (token_position here = at; list_.next_token(at, t); here = at) {
    if (data_.begins_stretch(t))
      return here;
    if (same_text(t, word))
      break;
  }
  return at;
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
  group_pipeline pipeline(
      unit, console, watch,
      [m, &out_dt](ps_path_queue& ppq, output_unit& group_unit, std::ostream& group_console) {
        merge_and_write(ppq, m, out_dt, group_unit, group_console);
      },
      workers);
  try {
    return walk(list, data, dt, pipeline, watch).run();
  } catch (...) {
    pipeline.finish();  // the groups before the stop are written out; an earlier stop wins
    throw;
  }
}

}  // namespace tilefuse
