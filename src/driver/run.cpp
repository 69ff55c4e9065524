#include "driver/run.h"

#include <iostream>
#include <new>

#include "driver/files.h"
#include "driver/form_walk.h"
#include "driver/polygon_walk.h"
#include "driver/run_report.h"
#include "driver/settings.h"
#include "param/fatal.h"
#include "param/param.h"
#include "setup/polygon_forms.h"
#include "setup/setup.h"
#include "tokens/tokens.h"

namespace tilefuse {
namespace {

// With mesh removal, polygons end with the fill macro, whose definition follows the processing
// comment unless the file's own identical definition comes next anyway. Returns its name, which
// views static storage.
std::string_view put_fill_macro(const token_list& list, sfm_result sfm, output_unit& unit) {
  const std::string_view name = sfm.sfm_macro.front().text.substr(1);
  if (sfm.sfm_start_locator && *sfm.sfm_start_locator == list.front()) {
    destroy(sfm.sfm_macro);
  } else {
    purge(sfm.sfm_macro, unit);
  }
  return name;
}

// End words that do more than close and fill (set the fill colour, say) go inside a macro of
// their own, which outlines each polygon in the colour they fill it with. Where they may fill
// inside a graphics state of their own, that colour cannot be known, and the polygons keep the
// file's end words: the picture stays right, only the hairlines stay too.
void set_up_fill_macro(const token_list& list, drawing_tokens& out_dt, bool verbose,
                       output_unit& unit, std::ostream& console) {
  const bool keeps_colours = !end_words_only_close_and_fill(list, out_dt);
  if (keeps_colours && end_words_may_save_the_graphics_state(list, out_dt)) {
    console << "The end words fill inside a graphics state of their own; the mesh is left as it is."
            << nl;
    return;
  }
  sfm_result sfm = keeps_colours
                       ? sfm_setup(list, colour_fill_definition_chain(out_dt), verbose, console)
                       : sfm_setup(list, verbose, console);
  out_dt.end.text = put_fill_macro(list, std::move(sfm), unit);
  if (keeps_colours)
    out_dt.further_end_words.clear();
}

// A file whose polygons no set of moveto, lineto and end words draws may still draw them with
// procedures or forms of its own. Gives none when it has no run of them either.
std::optional<polygon_forms> forms_of_own_words(const token_list& list, std::ostream& console) {
  polygon_forms forms = learn_polygon_forms(list);
  if (forms.empty() || !has_form_run(list, forms))
    return std::nullopt;
  console << "Looking for polygons drawn with the file's own procedures..." << nl;
  for (const procedure_form& f : forms.procedures) {
    console << "  " << f.procedure.n_operands << " numbers " << f.word.text;
    for (const token& w : f.end_words)
      console << " " << w.text;
    console << nl;
  }
  if (const auto& c = forms.closing_moveto) {
    console << "  x y " << c->moveto.text << " ... x y " << c->lineto.text << " "
            << c->closepath.text << " x y " << c->moveto.text << " " << c->fill.text << nl;
  }
  if (const auto& r = forms.relative) {
    console << "  x y " << r->moveto.text << " dx dy " << r->rlineto.text;
    for (const token& w : r->end_words)
      console << " " << w.text;
    console << nl;
  }
  if (const auto& f = forms.framed) {
    console << "  frames around x y " << f->moveto.text << " ... x y " << f->lineto.text << " "
            << f->closepath.text << nl;
  }
  return forms;
}

// The files that the drawing-operator scan refuses are tried with the forms of their own words;
// when those find nothing either, the scan's refusal stands.
void repair_with_forms(token_list& list, const run_settings& s, const fatal_error& refusal,
                       output_unit& unit, std::ostream& console) {
  std::optional<polygon_forms> forms = forms_of_own_words(list, console);
  if (!forms)
    throw refusal;
  std::optional<std::string_view> fill_macro;
  if (s.remove_mesh)
    fill_macro = put_fill_macro(list, sfm_setup(list, s.verbose, console), unit);
  console << nl;
  walk_forms(list, *forms, fill_macro, s.m, unit, console);
}

// Without -s, figures whose polygons all end with one word are still repaired: the scan for
// two end words is tried first, and only the scan for one reports a failure.
drawing_tokens scan_drawing_tokens(const token_list& list, run_settings& s, std::ostream& console) {
  if (s.min_sep_toks_given || s.min_sep_toks != 2)
    return drawing_token_scan(list, s.min_sep_toks, s.verbose, console);
  try {
    return drawing_token_scan(list, s.min_sep_toks, s.verbose, console);
  } catch (const no_drawing_operators&) {
    console << "No polygons end with 2 or more operators; looking again with -s1." << nl;
  }
  s.min_sep_toks = 1;
  return drawing_token_scan(list, s.min_sep_toks, s.verbose, console);
}

// Returns the number of bytes read: the input's size, also when it is not a regular file.
std::int64_t repair(run_settings s, int input_fd, output_unit& unit, std::ostream& console) {
  token_list list = tokenize_file(input_fd, console);
  purge_comments(list, unit);
  list.condense_null_tokens();
  unit.put(processing_comment(s.m, local_time_now()));
  drawing_tokens dt;
  try {
    dt = scan_drawing_tokens(list, s, console);
  } catch (const fatal_error& refusal) {
    repair_with_forms(list, s, refusal, unit, console);
    return static_cast<std::int64_t>(list.text().size());
  }
  drawing_tokens out_dt = dt;
  if (s.remove_mesh)
    set_up_fill_macro(list, out_dt, s.verbose, unit, console);
  console << nl;
  walk_token_list(list, dt, out_dt, s.m, unit, console);
  return static_cast<std::int64_t>(list.text().size());
}

// A fatal stop on the way unwinds through `repaired`, which removes what was written.
int run_settings_given(const run_settings& s, std::ostream& console) {
  file_descriptor input(open_input(s.filename));
  repaired_file repaired(s.repaired_filename, input.get());
  output_unit unit(repaired.fd(), s.repaired_filename);
  const std::int64_t cs = clock_milliseconds();
  std::int64_t if_size = 0;
  try {
    if_size = repair(s, input.get(), unit, console);
    unit.flush();
  } catch (const std::bad_alloc&) {
    throw fatal("out of memory; no repaired file was written.");
  }
  console << nl << "Repaired filename is '" << s.repaired_filename << "'" << nl;
  const std::int64_t ce = clock_milliseconds();
  input.close();
  const std::int64_t of_size = repaired.put_in_place();
  console << elapsed_time_line(cs, ce) << nl << reduction_line(if_size, of_size) << nl;
  return exit_success;
}

}  // namespace

int run(const std::vector<std::string>& args, std::istream& replies, std::ostream& console) {
  try {
    start_up start = take_settings(args, replies, console);
    if (!start.settings)
      return start.exit_status;
    return run_settings_given(*start.settings, console);
  } catch (const fatal_error& stop) {
    console << stop.what() << std::flush;
    return exit_fatal;
  }
}

}  // namespace tilefuse
