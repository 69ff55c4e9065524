#include "driver/form_walk.h"

#include <ostream>
#include <set>
#include <variant>
#include <vector>

#include "engine/v3_engine.h"
#include "param/console.h"
#include "param/param.h"
#include "paths/form_polygon.h"
#include "paths/path_output.h"
#include "paths/postscript_path.h"
#include "paths/redefining_polygon.h"
#include "paths/redefining_starts.h"
#include "paths/restoring_frame_polygon.h"
#include "queues/postscript_path_queue.h"
#include "setup/colour_fill_macro.h"
#include "setup/counted_data.h"
#include "tokens/string_utils.h"
#include "tokens/token_cursor.h"
#include "tokens/tokens.h"

namespace tilefuse {
namespace {

using form_ref =
    std::variant<const procedure_form*, const closing_moveto_form*, const framed_form*,
                 const relative_form*, const restoring_frame_form*, const redefining_form*>;

// What the redefining form reads its polygons with: the definitions in force at the run's first
// polygon, a trial begun there, and what stands around the polygon read.
struct words_in_force {
  definitions_in_force* words;
  polygon_surround* surround;
  bool with_fill_body = true;
};

// A framed form reads its polygons in the frame found at the start of their run.
struct polygon_reader {
  const token_list& list;
  token_position& at;
  form_polygon& polygon;
  const polygon_frame* frame;
  words_in_force in_force;

  bool operator()(const procedure_form* f) { return read_form_polygon(list, at, *f, polygon); }
  bool operator()(const closing_moveto_form* f) { return read_form_polygon(list, at, *f, polygon); }
  bool operator()(const relative_form* f) { return read_form_polygon(list, at, *f, polygon); }
  bool operator()(const framed_form* f) {
    return frame && read_form_polygon(list, at, *f, *frame, polygon);
  }
  bool operator()(const restoring_frame_form* f) {
    return frame && read_form_polygon(list, at, *f, *frame, polygon);
  }
  bool operator()(const redefining_form* f) {
    return in_force.words && read_form_polygon(list, at, *f, *in_force.words, polygon,
                                               *in_force.surround, in_force.with_fill_body);
  }
};

bool read_polygon(const token_list& list, token_position& at, form_ref form, form_polygon& polygon,
                  const polygon_frame* frame = nullptr, words_in_force in_force = {}) {
  return std::visit(polygon_reader{list, at, polygon, frame, in_force}, form);
}

bool is_redefining(form_ref form) {
  return std::holds_alternative<const redefining_form*>(form);
}

// Whether a polygon of the redefining form may begin at `at`: with a statement's literal name
// or a number.
bool may_begin_redefining_polygon(const token_list& list, token_position at) {
  token t;
  return list.next_token(at, t) && (is_number(t) || t.text.starts_with('/'));
}

// The same told by `starts`, which the walk asks at each place in order: in a run of numbers
// only the places that can take the run's numbers.
bool may_begin_redefining_polygon(const token_list& list, token_position at,
                                  redefining_starts& starts) {
  token t;
  token_position next = at;
  return list.next_token(next, t) && starts.may_begin(at, t);
}

// What a look for two polygons of the redefining form reads them into, kept from one look to the
// next: a walk looks at most tokens. A look that only asks whether they are there needs no
// fill_body.
struct two_polygons {
  form_polygon first;
  form_polygon second;
  polygon_surround surround;
  polygon_surround second_surround;
  bool with_fill_body = true;
};

// Two polygons of the redefining form at `at`, read in one trial into `read`; `first_surround`
// gets what stands around the first.
bool two_redefining_polygons(const token_list& list, token_position at, form_ref form,
                             definitions_in_force& words, two_polygons& read,
                             polygon_surround* first_surround = nullptr) {
  if (!may_begin_redefining_polygon(list, at))
    return false;
  words.begin_trial();
  const bool found =
      read_polygon(list, at, form, read.first, nullptr,
                   {&words, &read.surround, read.with_fill_body}) &&
      read_polygon(list, at, form, read.second, nullptr,
                   {&words, &read.second_surround, read.with_fill_body}) &&
      same_surround(list, read.first, read.surround, read.second, read.second_surround);
  words.end_trial();
  if (found && first_surround)
    *first_surround = std::move(read.surround);
  return found;
}

// One polygon of the redefining form at `at` whose fill word does what `body` says.
bool redefining_polygon_filling_with(const token_list& list, token_position at, form_ref form,
                                     definitions_in_force& words,
                                     const std::vector<std::string_view>& body) {
  if (!may_begin_redefining_polygon(list, at))
    return false;
  form_polygon polygon;
  polygon_surround surround;
  words.begin_trial();
  const bool found = read_polygon(list, at, form, polygon, nullptr, {&words, &surround}) &&
                     surround.fill_body == body;
  words.end_trial();
  return found;
}

// A replacement of the `index`th token of a stretch written as it came.
struct token_replacement {
  std::size_t index;
  std::string_view text;
};

// The tokens in [from, to).
std::size_t token_count(const token_list& list, token_position from, token_position to) {
  std::size_t n = 0;
  token t;
  while (from < to && list.next_token(from, t))
    ++n;
  return n;
}

// The search for gnuplot's frames that one walk over the list makes, if the forms have them.
std::optional<restoring_frame_search> restoring_frames(const token_list& list,
                                                       const polygon_forms& forms) {
  if (!forms.restoring_frame)
    return std::nullopt;
  return std::optional<restoring_frame_search>(std::in_place, list, *forms.restoring_frame);
}

// The frame of a framed polygon at `at`, for the other forms none; gnuplot's found by `search`,
// the walk's search for the form.
std::optional<polygon_frame> frame_at(const token_list& list, token_position at, form_ref form,
                                      std::optional<restoring_frame_search>& search,
                                      bool lone = false) {
  if (std::holds_alternative<const restoring_frame_form*>(form))
    return find_restoring_frame(*search, at, lone);
  const framed_form* const* f = std::get_if<const framed_form*>(&form);
  return f && !lone ? find_polygon_frame(list, at, **f) : std::nullopt;
}

const drawing_tokens& out_words(form_ref form) {
  return std::visit([](auto* f) -> const drawing_tokens& { return f->out; }, form);
}

// Where the words that the form's merged polygons are written with are all defined.
std::size_t defined_before(form_ref form) {
  if (const procedure_form* const* p = std::get_if<const procedure_form*>(&form))
    return (*p)->defined_before;
  if (const relative_form* const* r = std::get_if<const relative_form*>(&form))
    return (*r)->defined_before;
  if (const restoring_frame_form* const* r = std::get_if<const restoring_frame_form*>(&form))
    return (*r)->defined_before;
  return 0;
}

bool fill_macro_fits(form_ref form) {
  return std::visit([](auto* f) { return f->fill_macro_fits; }, form);
}

bool is_framed(form_ref form) {
  return std::holds_alternative<const framed_form*>(form);
}

// gnuplot's frames set the colour and fill in words that the frame check ran as they stand: with
// mesh removal only the word that fills is replaced, by its outlining macro.
bool is_restoring_frame(form_ref form) {
  return std::holds_alternative<const restoring_frame_form*>(form);
}

// The frame's words after a gnuplot polygon's points: a procedure's words after the one that
// draws the polygon, or the frame after.
std::vector<token> restoring_frame_words_after(const token_list& list, const polygon_frame& frame) {
  std::vector<token> words;
  if (frame.procedure) {
    std::string_view closing = frame.procedure->closing;
    for (std::size_t from = 0; from < closing.size();) {
      const std::size_t to = std::min(closing.find(' ', from), closing.size());
      token t;
      t.text = closing.substr(from, to - from);
      t.kind = word_token;
      words.push_back(t);
      from = to + 1;
    }
  }
  token_position at = frame.after_from;
  token t;
  while (at < frame.after_to && list.next_token(at, t)) {
    if (t.kind == word_token)
      words.push_back(t);
  }
  return words;
}

// The first of the words after a gnuplot polygon's points that an outlining macro can stand for:
// by the frame check the frame fills exactly once, and an outlining macro's word always fills.
template <typename outlinable>
std::optional<token> restoring_frame_fill_word(const token_list& list, const polygon_frame& frame,
                                               outlinable&& can_outline) {
  for (const token& w : restoring_frame_words_after(list, frame)) {
    if (!is_number(w) && can_outline(without_trailing_spaces(w.text)))
      return w;
  }
  return std::nullopt;
}

// The first fill word of the frame after a framed polygon's points, where the fill happens.
std::optional<token> frame_fill_word(const token_list& list, const polygon_frame& frame,
                                     const framed_form& form) {
  token_position at = frame.after_from;
  token t;
  while (at < frame.after_to && list.next_token(at, t)) {
    if (t.kind == word_token && form.fills.contains(without_trailing_spaces(t.text)))
      return t;
  }
  return std::nullopt;
}

// A procedure that clears the path before it draws does not add its polygon to a path left
// standing before it (a clip's, say); the first written polygon must not either.
bool starts_afresh(form_ref form) {
  if (const relative_form* const* r = std::get_if<const relative_form*>(&form))
    return (*r)->newpath.has_text();
  const procedure_form* const* p = std::get_if<const procedure_form*>(&form);
  return p && (*p)->procedure.starts_afresh;
}

// The end words of a procedure that does not fill itself, or of relative points: with the fill
// macro in their place an unmerged polygon keeps its own text (0 for the other forms, whose
// polygons are rewritten).
std::size_t procedure_end_words(form_ref form) {
  if (const relative_form* const* r = std::get_if<const relative_form*>(&form))
    return (*r)->end_words.size();
  const procedure_form* const* p = std::get_if<const procedure_form*>(&form);
  return p && !(*p)->procedure.fills ? (*p)->end_words.size() : 0;
}

std::vector<form_ref> form_refs(const polygon_forms& forms) {
  std::vector<form_ref> refs;
  for (const procedure_form& f : forms.procedures)
    refs.push_back(&f);
  if (forms.closing_moveto)
    refs.push_back(&*forms.closing_moveto);
  if (forms.framed)
    refs.push_back(&*forms.framed);
  if (forms.relative)
    refs.push_back(&*forms.relative);
  if (forms.restoring_frame)
    refs.push_back(&*forms.restoring_frame);
  if (forms.redefining)
    refs.push_back(&*forms.redefining);
  return refs;
}

struct source_range {
  token_position from;
  token_position to;
};

class form_walk {
 public:
  form_walk(token_list& list, const counted_data& data, const polygon_forms& forms,
            const form_fill_macros& macros, std::int32_t m, output_unit& unit,
            std::ostream& console)
      : list_(list),
        forms_(form_refs(forms)),
        macros_(macros),
        m_(m),
        unit_(unit),
        console_(console),
        data_(data),
        tracks_words_(forms.redefining.has_value()),
        words_(list),
        words_at_(list.front()),
        frames_(restoring_frames(list, forms)) {}

  polygon_counts run() {
    while (!list_.empty()) {
      token_position at = list_.front();
      catch_up_words();
      if (copied_counted_data())
        continue;
      // A polygon's numbers are all the numbers before its words: a number left before them
      // would be an operand of something else that the polygons' words consume.
      std::optional<form_ref> form = after_number_ ? std::nullopt : form_at(at);
      if (form)
        take_run(*form);
      else
        copy_front_token();
    }
    return counts_;
  }

 private:
  // With mesh removal a framed polygon whose frame the next one does not repeat is found too,
  // to be outlined alone.
  std::optional<form_ref> form_at(token_position at) {
    for (form_ref form : forms_) {
      token_position here = at;
      if (is_redefining(form)) {
        // Only where the definitions in force are known: not inside a procedure.
        if (words_at_ == at &&
            (two_redefining_polygons(list_, at, form, words_, two_polygons_) ||
             (macros_.in_force &&
              redefining_polygon_filling_with(list_, at, form, words_, macros_.in_force->body))))
          return form;
        continue;
      }
      frame_ = frame_at(list_, at, form, frames_);
      if (!frame_ && macros_.remove_mesh && is_framed(form))
        frame_ = find_lone_polygon_frame(list_, at, *std::get<const framed_form*>(form));
      if (!frame_ && macros_.remove_mesh && is_restoring_frame(form))
        frame_ = frame_at(list_, at, form, frames_, true);
      if (read_polygon(list_, here, form, polygon_, frame_ ? &*frame_ : nullptr))
        return form;
    }
    return std::nullopt;
  }

  // Runs the tokens up to the front through the definitions in force.
  void catch_up_words() {
    while (tracks_words_ && words_at_ < list_.front())
      words_.run_token(words_at_);
  }

  // Reads the next polygon of the run; the redefining form's must stand as the first does.
  bool read_next(token_position& at, form_ref form) {
    if (!is_redefining(form))
      return read_polygon(list_, at, form, polygon_, frame());
    token_position here = at;
    polygon_surround& surround = sources_.empty() ? first_surround_ : next_surround_;
    if (!read_polygon(list_, here, form, polygon_, nullptr, {&words_, &surround}) ||
        (!sources_.empty() &&
         !same_surround(list_, first_polygon_, first_surround_, polygon_, next_surround_)))
      return false;
    if (sources_.empty()) {
      first_polygon_.from = polygon_.from;
      first_polygon_.to = polygon_.to;
    }
    fits_in_force_macro_ =
        fits_in_force_macro_ && macros_.in_force && surround.fill_body == macros_.in_force->body;
    at = here;
    return true;
  }

  const polygon_frame* frame() const { return frame_ ? &*frame_ : nullptr; }

  // Reads the polygons of `form` from the front on, building their paths as they come.
  void take_run(form_ref form) {
    ps_path_queue ppq;
    init(ppq);
    sources_.clear();
    fits_in_force_macro_ = true;
    bool usable = true;
    std::int64_t points = 0;
    std::int32_t last_line = -1;
    token_position at = list_.front();
    if (is_redefining(form))
      words_.begin_trial();
    while (read_next(at, form)) {
      sources_.push_back({polygon_.from, polygon_.to});
      last_line = polygon_.last_line;
      if (usable)
        usable = add_path(ppq, points);
    }
    if (is_redefining(form))
      words_.end_trial();
    if (sources_.size() < 2 && !(sources_.size() == 1 && outlined_alone(ppq, form))) {
      destroy(ppq);
      copy_front_through(at);
      return;
    }
    ++group_number_;
    const auto polygons = static_cast<std::int64_t>(sources_.size());
    counts_.before += polygons;
    console_ << "Group " << right_aligned(group_number_, 3) << ":"
             << " lines " << right_aligned(list_.front().line_number, 8) << " ... "
             << right_aligned(last_line, 8);
    if (usable && list_.front().offset < defined_before(form)) {
      copy_group_unchanged(ppq, at, "before the words it would be written with are defined");
      return;
    }
    if (!usable) {
      copy_group_unchanged(ppq, at, "a computed coordinate does not fit 8 characters");
      return;
    }
    console_ << " ; " << right_aligned(points, 12) << " points in " << right_aligned(polygons, 7)
             << " paths." << nl << show_now;
    if (macros_.in_force && is_redefining(form) && !fits_in_force_macro_) {
      console_ << "  Its word " << without_trailing_spaces(first_surround_.fill_word.text)
               << " fills otherwise than where the outlining macro was made; the mesh is left as "
                  "it is around its polygons."
               << nl;
    }
    if (ppq.n_paths >= 2) {
      stratify(ppq, false, console_);
      v3_process(ppq, m_, console_);
      gather(ppq, true, console_);
    }
    output_unit written;
    write_group(ppq, form, written);
    const std::int64_t written_polygons = ppq.n_paths;
    destroy(ppq);
    // Unless a fill macro is drawn, a group never comes out longer than it came in.
    if (!macro_of(form) && written.buffered().size() + 1 > at.offset - list_.front().offset) {
      console_ << "  Group kept as it came: merged, it would be longer." << nl;
      copy_front_through(at);
      counts_.after += polygons;
      return;
    }
    unit_.put(' ');
    unit_.put(written.buffered());
    list_.set_front(at);
    counts_.after += written_polygons;
  }

  // With mesh removal a polygon that stands alone is a group of its own, so that it is outlined
  // too and no seam is left beside it. One that the queue dropped (of no area) stays as it came.
  bool outlined_alone(const ps_path_queue& ppq, form_ref form) const {
    return !is_empty(ppq) && macro_of(form);
  }

  // Ends the group's console line with the reason, and copies the group through `end` as it came,
  // its polygons counted as they were.
  void copy_group_unchanged(ps_path_queue& ppq, token_position end, const char* reason) {
    console_ << " copied unchanged (" << reason << ")" << nl << show_now;
    destroy(ppq);
    copy_front_through(end);
    counts_.after += static_cast<std::int64_t>(sources_.size());
  }

  bool add_path(ps_path_queue& ppq, std::int64_t& points) {
    if (!polygon_.fits)
      return false;
    ps_path* path = new ps_path;
    if (tokens_to_ps_path(polygon_.coordinates, *path)) {
      delete path;
      return false;
    }
    points += path->n_points;
    path->source = static_cast<std::int32_t>(sources_.size() - 1);
    add_cleaned_path(path, ppq);
    return true;
  }

  // The fill macro that stands for the form's end words with mesh removal: the plain one where
  // they only fill, else their outlining macro (for a frame, that of its fill word), if any.
  std::optional<std::string_view> macro_of(form_ref form) const {
    if (!macros_.remove_mesh)
      return std::nullopt;
    if (is_redefining(form)) {
      return macros_.in_force && fits_in_force_macro_
                 ? std::optional<std::string_view>(macros_.in_force->name)
                 : std::nullopt;
    }
    if (is_restoring_frame(form)) {
      const std::optional<token> fill = frame_ ? restoring_fill_word() : std::nullopt;
      return fill ? std::optional<std::string_view>(
                        macros_.outlining.find(without_trailing_spaces(fill->text))->second)
                  : std::nullopt;
    }
    if (fill_macro_fits(form))
      return macros_.plain;
    std::string key;
    if (is_framed(form)) {
      const std::optional<token> fill =
          frame_fill_word(list_, *frame_, *std::get<const framed_form*>(form));
      if (!fill)
        return std::nullopt;
      key = end_words_key(std::span<const token>(&*fill, 1));
    } else {
      key = end_words_key(out_words(form).further_end_words);
    }
    auto found = macros_.outlining.find(key);
    return found == macros_.outlining.end() ? std::nullopt
                                            : std::optional<std::string_view>(found->second);
  }

  std::optional<token> restoring_fill_word() const {
    return restoring_frame_fill_word(
        list_, *frame_, [&](std::string_view w) { return macros_.outlining.contains(w); });
  }

  // The word of the group's frame that its fill macro stands for.
  std::string_view frame_fill_word_of(form_ref form) const {
    std::optional<token> fill =
        is_framed(form) ? frame_fill_word(list_, *frame_, *std::get<const framed_form*>(form))
                        : restoring_fill_word();
    return fill ? without_trailing_spaces(fill->text) : std::string_view();
  }

  // With the form's fill macro, where it has one; a form whose end words have none is written as
  // without mesh removal.
  void write_group(ps_path_queue& ppq, form_ref form, output_unit& unit) {
    drawing_tokens out = out_words(form);
    const std::optional<std::string_view> macro_name = macro_of(form);
    const bool macro = macro_name.has_value();
    const bool in_frame = is_framed(form) || is_restoring_frame(form);
    frame_macro_ = in_frame ? macro_name : std::nullopt;
    frame_fill_word_ = frame_macro_ ? frame_fill_word_of(form) : std::string_view();
    if (macro && !in_frame) {
      out.end.text = *macro_name;
      if (!fill_macro_fits(form))
        out.further_end_words.clear();
    }
    if (starts_afresh(form) && !is_empty(ppq))
      unit.put("newpath ");
    const std::size_t macro_ends = macro ? procedure_end_words(form) : 0;
    for (move_to_start(ppq); ppq.current != nullptr; step_forward(ppq)) {
      const std::int32_t source = ppq.current->source;
      if (!macro && source >= 0) {
        write_as_it_came(sources_[static_cast<std::size_t>(source)], unit);
      } else if (macro_ends > 0 && source >= 0) {
        write_with_macro(sources_[static_cast<std::size_t>(source)], macro_ends, out.end, unit);
      } else if (is_redefining(form) && macro && source >= 0 &&
                 !first_surround_.fill_word_in_tail) {
        write_with_fill_word_replaced(sources_[static_cast<std::size_t>(source)], *macro_name,
                                      unit);
      } else if (is_redefining(form)) {
        write_in_surround(*ppq.current, out, unit, macro_name);
      } else {
        write_rewritten(*ppq.current, out, unit);
      }
    }
  }

  // With the run's first polygon's statements and end words around the points, the words after
  // the procedure's repeat between them; `macro` in place of the word that fills.
  void write_in_surround(ps_path& path, drawing_tokens out, output_unit& unit,
                         std::optional<std::string_view> macro = std::nullopt) {
    const polygon_surround& s = first_surround_;
    if (first_polygon_.from < s.statements_to)
      write_as_it_came({first_polygon_.from, s.statements_to}, unit);
    out.moveto = s.moveto;
    out.lineto = s.lineto;
    out.further_end_words.clear();
    source_range rest{s.tail_from, s.tail_to};
    source_range after{s.points_to, first_polygon_.to};
    const bool rest_first = rest.from < rest.to;
    source_range& first = rest_first ? rest : after;
    // Where the fill word stands once the first word is taken off for the path's end.
    std::optional<token_replacement> in_rest;
    std::optional<token_replacement> in_after;
    bool fill_word_first = false;
    if (macro) {
      const bool in_first = s.fill_word_in_tail == rest_first;
      fill_word_first = in_first && s.fill_word_index == 0;
      const std::size_t index = s.fill_word_index - (in_first ? 1 : 0);
      if (!fill_word_first)
        (s.fill_word_in_tail ? in_rest : in_after) = token_replacement{index, *macro};
    }
    token t;
    list_.next_token(first.from, t);
    out.end = t;
    out.end.text = fill_word_first ? *macro : without_trailing_spaces(t.text);
    output(path, out, unit);
    if (rest.from < rest.to)
      write_as_it_came(rest, unit, false, std::nullopt, in_rest ? &*in_rest : nullptr);
    if (after.from < after.to)
      write_as_it_came(after, unit, true, std::nullopt, in_after ? &*in_after : nullptr);
  }

  // A polygon that merged with nothing, as it came but for `macro` in place of its fill word
  // among the end words, which stands as far from its end as in the run's first polygon.
  void write_with_fill_word_replaced(const source_range& source, std::string_view macro,
                                     output_unit& unit) {
    const polygon_surround& s = first_surround_;
    const std::size_t from_end =
        token_count(list_, s.points_to, first_polygon_.to) - s.fill_word_index;
    const token_replacement replacement{token_count(list_, source.from, source.to) - from_end,
                                        macro};
    write_as_it_came(source, unit, true, std::nullopt, &replacement);
  }

  // In the run's frame, if it has one, its fill word replaced by the frame's macro; a polygon
  // that a word of the frame draws is written with that word's other words around it.
  void write_rewritten(ps_path& path, const drawing_tokens& out, output_unit& unit) {
    const framed_procedure* procedure = frame_ ? frame_->procedure : nullptr;
    if (frame_)
      write_as_it_came({frame_->before_from, frame_->before_to}, unit, false);
    if (procedure)
      unit.put(procedure->opening);
    output(path, out, unit);
    bool fill_pending = frame_macro_.has_value();
    if (procedure) {
      write_closing(procedure->closing, fill_pending, unit);
      unit.put(frame_->after_from < frame_->after_to ? ' ' : nl);
    }
    if (frame_ && (!procedure || frame_->after_from < frame_->after_to))
      write_as_it_came({frame_->after_from, frame_->after_to}, unit, true,
                       fill_pending ? frame_macro_ : std::nullopt);
  }

  // A framed procedure's words after its polygon, the frame's fill word replaced by its macro.
  void write_closing(std::string_view closing, bool& fill_pending, output_unit& unit) const {
    for (std::size_t from = 0; from < closing.size();) {
      const std::size_t to = std::min(closing.find(' ', from), closing.size());
      const std::string_view word = closing.substr(from, to - from);
      const bool replaced = fill_pending && word == frame_fill_word_;
      fill_pending = fill_pending && !replaced;
      unit.put(from > 0 ? " " : "");
      unit.put(replaced ? *frame_macro_ : word);
      from = to + 1;
    }
  }

  // An unmerged polygon of a procedure with its numbers and the procedure as they came, and the
  // fill macro in place of its `n_end_words` end words.
  void write_with_macro(const source_range& source, std::size_t n_end_words, const token& macro,
                        output_unit& unit) {
    std::vector<token> tokens;
    token_position at = source.from;
    token t;
    while (at < source.to && list_.next_token(at, t))
      tokens.push_back(t);
    tokens.resize(tokens.size() - n_end_words);
    tokens.front().leading_spaces = 0;
    tokens.back().line_ends = 0;
    for (const token& kept : tokens)
      write_token(kept, unit);
    unit.put(' ');
    unit.put(macro.text);
    unit.put(nl);
  }

  // The tokens with their layout, from the first text to a line end (or a space); `fill_macro`
  // in place of the frame's fill word.
  void write_as_it_came(const source_range& source, output_unit& unit, bool line_end = true,
                        std::optional<std::string_view> fill_macro = std::nullopt,
                        const token_replacement* replacement = nullptr) {
    token_position at = source.from;
    token t;
    bool first = true;
    for (std::size_t index = 0; at < source.to && list_.next_token(at, t); ++index) {
      if (first)
        t.leading_spaces = 0;
      first = false;
      if (replacement && replacement->index == index)
        t.text = replacement->text;
      if (fill_macro && t.kind == word_token &&
          without_trailing_spaces(t.text) == frame_fill_word_) {
        t.text = *fill_macro;
        fill_macro.reset();
      }
      write_token(t, unit);
    }
    if (t.line_ends == 0)
      unit.put(line_end ? nl : ' ');
  }

  // Data whose length the file states before it is copied byte for byte, its layout included:
  // a rewritten polygon inside it would break the count.
  bool copied_counted_data() {
    if (data_.empty())
      return false;
    token_position at = list_.front();
    token t;
    list_.next_token(at, t);
    if (t.kind != word_token || !data_.begins_stretch(t))
      return false;
    const token_position from = list_.front();
    const token_position end = data_.after_stretch(t);
    unit_.put(list_.text().substr(from.offset, end.offset - from.offset));
    list_.set_front(end);
    if (words_at_ < end)
      words_at_ = end;  // data defines nothing
    after_number_ = false;
    return true;
  }

  // Every stretch copied whole ends with a word: a polygon's last, or the end of counted data.
  void copy_front_through(token_position end) {
    purge(list_, list_.front(), end, unit_);
    list_.set_front(end);
    after_number_ = false;
  }

  void copy_front_token() {
    token_position at = list_.front();
    token t;
    list_.next_token(at, t);
    write_token(t, unit_);
    list_.set_front(at);
    after_number_ = is_number(t);
  }

  token_list& list_;
  std::vector<form_ref> forms_;
  const form_fill_macros& macros_;
  std::optional<std::string_view> frame_macro_;  // the fill macro of the group's frame
  std::string_view frame_fill_word_;             // the word of the frame it stands for
  std::int32_t m_;
  output_unit& unit_;
  std::ostream& console_;
  std::int32_t group_number_ = 0;
  polygon_counts counts_;
  form_polygon polygon_;
  std::optional<polygon_frame> frame_;
  bool after_number_ = false;  // the last token copied was a number
  const counted_data& data_;
  std::vector<source_range> sources_;
  const bool tracks_words_;
  definitions_in_force words_;
  token_position words_at_;  // the definitions in force are those before this token
  std::optional<restoring_frame_search> frames_;
  two_polygons two_polygons_;
  form_polygon first_polygon_;
  polygon_surround first_surround_;
  polygon_surround next_surround_;
  bool fits_in_force_macro_ = false;  // every polygon of the run fills as its outlining macro does
};

}  // namespace

std::string end_words_key(std::span<const token> words) {
  std::string key;
  for (const token& w : words) {
    if (!key.empty())
      key += ' ';
    key += without_trailing_spaces(w.text);
  }
  return key;
}

std::vector<std::vector<token>> end_words_to_outline(
    const token_list& list, const polygon_forms& forms,
    const std::set<std::string, std::less<>>* wanted) {
  std::vector<std::vector<token>> lists;
  std::set<std::string, std::less<>> keys;
  // The wanted keys that no list has yet; the plain macro's "" is never a list's.
  std::size_t missing = 0;
  if (wanted)
    missing = wanted->size() - (wanted->contains("") ? 1 : 0);
  auto add = [&](std::vector<token> words) {
    std::string key = end_words_key(words);
    if (wanted && wanted->contains(key) && !keys.contains(key))
      --missing;
    if (keys.insert(std::move(key)).second)
      lists.push_back(std::move(words));
  };
  for (form_ref form : form_refs(forms)) {
    if (!fill_macro_fits(form) && !is_framed(form) && !is_restoring_frame(form) &&
        !is_redefining(form))
      add(out_words(form).further_end_words);
  }
  if (!forms.framed)
    return lists;
  const framed_form& framed = *forms.framed;
  token_position at = list.front();
  token t;
  for (token_position here = at; !(wanted && missing == 0) && list.next_token(at, t); here = at) {
    list.passed(here.offset);
    if (t.kind != word_token || !framed.saves.contains(without_trailing_spaces(t.text)))
      continue;
    std::optional<polygon_frame> frame = find_polygon_frame(list, here, framed);
    if (!frame)
      continue;
    if (std::optional<token> fill = frame_fill_word(list, *frame, framed))
      add({*fill});
    at = frame->after_to;
  }
  return lists;
}

std::optional<in_force_fill_word> first_in_force_fill_word(const token_list& list,
                                                           const polygon_forms& forms) {
  if (!forms.redefining)
    return std::nullopt;
  const form_ref form = &*forms.redefining;
  definitions_in_force words(list);
  two_polygons read;
  token_position start = list.front();
  token_position words_at = start;
  redefining_starts starts(list);
  token t;
  while (!list.is_end(start)) {
    while (words_at < start)
      words.run_token(words_at);
    polygon_surround surround;
    if (words_at == start && may_begin_redefining_polygon(list, start, starts) &&
        two_redefining_polygons(list, start, form, words, read, &surround))
      return in_force_fill_word{surround.fill_word, std::move(surround.fill_body)};
    list.next_token(start, t);
  }
  return std::nullopt;
}

// Without frames every form's groups are drawn with one macro of their own: the number of
// different keys the forms give, where the rest of the list can add none.
std::optional<std::size_t> keys_without_frames(const std::vector<form_ref>& refs) {
  std::set<std::string, std::less<>> keys;
  for (form_ref form : refs) {
    if (is_framed(form) || is_restoring_frame(form))
      return std::nullopt;
    if (!is_redefining(form))
      keys.insert(fill_macro_fits(form) ? "" : end_words_key(out_words(form).further_end_words));
  }
  return keys.size();
}

std::set<std::string, std::less<>> fill_macros_in_use(const token_list& list,
                                                      const polygon_forms& forms) {
  return fill_macros_in_use(list, find_word_definitions(list), forms);
}

std::set<std::string, std::less<>> fill_macros_in_use(const token_list& list,
                                                      const word_definitions& definitions,
                                                      const polygon_forms& forms) {
  std::set<std::string, std::less<>> keys;
  std::map<std::string_view, bool> outlinable;  // by word: whether an outlining macro can be built
  auto can_outline = [&](std::string_view w) {
    auto found = outlinable.find(w);
    if (found == outlinable.end()) {
      token t;
      t.text = w;
      t.kind = word_token;
      const bool fits =
          outlining_fill_definition_chain(list, definitions, std::span<const token>(&t, 1)) ||
          w == "fill" || w == "eofill";
      found = outlinable.emplace(w, fits).first;
    }
    return found->second;
  };
  // The key of the macro a group of `form` in `frame` is drawn with.
  auto add_key = [&](form_ref form, const std::optional<polygon_frame>& frame) {
    if (is_restoring_frame(form)) {
      if (std::optional<token> fill = restoring_frame_fill_word(list, *frame, can_outline))
        keys.insert(std::string(without_trailing_spaces(fill->text)));
    } else if (fill_macro_fits(form)) {
      keys.insert("");
    } else if (is_framed(form)) {
      if (std::optional<token> fill =
              frame_fill_word(list, *frame, *std::get<const framed_form*>(form)))
        keys.insert(end_words_key(std::span<const token>(&*fill, 1)));
    } else {
      keys.insert(end_words_key(out_words(form).further_end_words));
    }
  };
  const std::vector<form_ref> refs = form_refs(forms);
  const std::optional<std::size_t> possible = keys_without_frames(refs);
  std::optional<restoring_frame_search> frames = restoring_frames(list, forms);
  form_polygon polygon;
  token_position start = list.front();
  token t;
  bool after_number = false;
  while (!list.is_end(start) && keys.size() != possible) {
    list.passed(start.offset);
    bool found = false;
    for (form_ref form : after_number ? std::vector<form_ref>() : refs) {
      token_position at = start;
      // The definitions in force give a macro of their own, made apart from these.
      if (is_redefining(form))
        continue;
      std::optional<polygon_frame> frame = frame_at(list, start, form, frames);
      if (!frame && is_framed(form))
        frame = find_lone_polygon_frame(list, start, *std::get<const framed_form*>(form));
      if (!frame && is_restoring_frame(form))
        frame = frame_at(list, start, form, frames, true);
      const polygon_frame* f = frame ? &*frame : nullptr;
      if (!read_polygon(list, at, form, polygon, f))
        continue;
      add_key(form, frame);
      for (token_position next = at; read_polygon(list, next, form, polygon, f);)
        at = next;
      start = at;
      after_number = false;
      found = true;
      break;
    }
    if (found)
      continue;
    list.next_token(start, t);
    after_number = is_number(t);
  }
  return keys;
}

namespace {

// The numbers from `at` on before the first token that is none.
std::size_t numbers_from(const token_list& list, token_position at) {
  token_cursor cursor(list, at);
  std::size_t n = 0;
  token t;
  while (cursor.next(t) && is_number(t))
    ++n;
  return n;
}

// How many numbers a polygon of `form` that begins with a number reads before the word after
// them: the numbers of a run up to a word, so it can begin only that many before the word. A
// frame begins with the word that saves the graphics state. None where the form tells no count.
std::optional<std::size_t> numbers_before_word(form_ref form) {
  if (const procedure_form* const* p = std::get_if<const procedure_form*>(&form))
    return is_number((*p)->word) ? std::nullopt : std::optional((*p)->procedure.n_operands);
  if (const closing_moveto_form* const* c = std::get_if<const closing_moveto_form*>(&form))
    return is_number((*c)->moveto) ? std::nullopt : std::optional<std::size_t>(2);
  if (const relative_form* const* r = std::get_if<const relative_form*>(&form))
    return is_number((*r)->moveto) || is_number((*r)->newpath) ? std::nullopt
                                                               : std::optional<std::size_t>(2);
  if (is_framed(form))
    return 0;
  return std::nullopt;
}

}  // namespace

bool has_form_run(const token_list& list, const polygon_forms& forms) {
  const std::vector<form_ref> refs = form_refs(forms);
  std::optional<restoring_frame_search> frames = restoring_frames(list, forms);
  form_polygon polygon;
  token_position start = list.front();
  token t;
  definitions_in_force words(list);
  two_polygons read;
  read.with_fill_body = false;
  token_position words_at = start;
  redefining_starts starts(list);
  std::size_t numbers_left = 0;  // of the run of numbers from start on
  while (!list.is_end(start)) {
    while (forms.redefining && words_at < start)
      words.run_token(words_at);
    token_position next = start;
    const bool has_token = list.next_token(next, t);
    if (numbers_left > 0)
      --numbers_left;
    else if (has_token && is_number(t))
      numbers_left = numbers_from(list, start);
    for (form_ref form : refs) {
      token_position at = start;
      if (is_redefining(form)) {
        if (words_at == start && has_token && starts.may_begin(start, t) &&
            two_redefining_polygons(list, start, form, words, read))
          return true;
        continue;
      }
      const std::optional<std::size_t> taken = numbers_before_word(form);
      if (numbers_left > 0 && taken && *taken != numbers_left)
        continue;
      std::optional<polygon_frame> frame = frame_at(list, start, form, frames);
      const polygon_frame* f = frame ? &*frame : nullptr;
      if (read_polygon(list, at, form, polygon, f) && read_polygon(list, at, form, polygon, f))
        return true;
    }
    if (has_token)
      start = next;
    else
      list.next_token(start, t);
  }
  return false;
}

polygon_counts walk_forms(token_list& list, const polygon_forms& forms,
                          const form_fill_macros& macros, std::int32_t m, output_unit& unit,
                          std::ostream& console) {
  return walk_forms(list, counted_data(list), forms, macros, m, unit, console);
}

polygon_counts walk_forms(token_list& list, const counted_data& data, const polygon_forms& forms,
                          const form_fill_macros& macros, std::int32_t m, output_unit& unit,
                          std::ostream& console) {
  return form_walk(list, data, forms, macros, m, unit, console).run();
}

}  // namespace tilefuse
