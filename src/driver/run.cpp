#include "driver/run.h"

#include <sys/stat.h>

#include <algorithm>
#include <iostream>
#include <new>
#include <set>
#include <utility>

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
void set_up_fill_macro(const token_list& list, const word_definitions& definitions,
                       drawing_tokens& out_dt, bool verbose, output_unit& unit,
                       std::ostream& console) {
  const bool keeps_colours = !end_words_only_close_and_fill(list, definitions, out_dt);
  if (keeps_colours && end_words_may_save_the_graphics_state(list, definitions, out_dt)) {
    console << mesh_left_line << nl;
    return;
  }
  sfm_result sfm = keeps_colours
                       ? sfm_setup(list, colour_fill_definition_chain(out_dt), verbose, console)
                       : sfm_setup(list, verbose, console);
  out_dt.end.text = put_fill_macro(list, std::move(sfm), unit);
  if (keeps_colours)
    out_dt.further_end_words.clear();
}

// What the word that fills the first run of polygons read with the words in force does there,
// for their outlining macro; none, said on the console, where it cannot be written out.
std::optional<std::vector<std::string_view>> in_force_fill_body(const token_list& list,
                                                                const polygon_forms& forms,
                                                                std::ostream& console) {
  std::optional<in_force_fill_word> fill = first_in_force_fill_word(list, forms);
  if (!fill)
    return std::nullopt;
  if (!fill->body) {
    console << "The word " << without_trailing_spaces(fill->word.text)
            << " that fills the polygons drawn with the words in force is not defined plainly "
               "enough to outline its fill; the mesh is left as it is around their polygons."
            << nl;
  }
  // A word of the program's own names in the body might be the macro itself.
  if (fill->body &&
      std::ranges::any_of(*fill->body, [](std::string_view w) { return w.starts_with("sfm"); })) {
    console << "The word " << without_trailing_spaces(fill->word.text)
            << " that fills the polygons drawn with the words in force calls a word named like "
               "the program's fill macros; the mesh is left as it is around their polygons."
            << nl;
    return std::nullopt;
  }
  return std::move(fill->body);
}

// A list of end words for each key of an outlining macro to write: those that the forms give,
// then the others (a gnuplot frame's fill word) read from the keys, whose texts they view.
std::vector<std::vector<token>> end_words_in_use(const token_list& list, const polygon_forms& forms,
                                                 const std::set<std::string, std::less<>>& keys) {
  std::vector<std::vector<token>> lists;
  std::set<std::string, std::less<>> listed;
  for (std::vector<token>& words : end_words_to_outline(list, forms, &keys)) {
    std::string key = end_words_key(words);
    if (keys.contains(key)) {
      listed.insert(std::move(key));
      lists.push_back(std::move(words));
    }
  }
  for (const std::string& key : keys) {
    if (key.empty() || listed.contains(key))
      continue;
    std::vector<token> words;
    for (std::size_t from = 0; from < key.size();) {
      const std::size_t to = std::min(key.find(' ', from), key.size());
      token t;
      t.text = std::string_view(key).substr(from, to - from);
      t.kind = word_token;
      words.push_back(t);
      from = to + 1;
    }
    lists.push_back(std::move(words));
  }
  return lists;
}

// The plain fill macro, and an outlining one for each list of end words that does more than fill
// where the file's definitions say exactly how they fill; the others keep their end words and the
// mesh. A definition of the file's own that comes next in its place is not written again.
form_fill_macros put_form_fill_macros(const token_list& list, const word_definitions& definitions,
                                      const polygon_forms& forms, bool verbose, output_unit& unit,
                                      std::ostream& console) {
  form_fill_macros macros;
  macros.remove_mesh = true;
  const std::set<std::string, std::less<>> in_use = fill_macros_in_use(list, definitions, forms);
  std::size_t next_candidate = 0;
  std::vector<sfm_result> macro_definitions;
  std::vector<std::string> keys;
  if (in_use.contains("")) {
    macro_definitions.push_back(sfm_setup(list, verbose, console));
    next_candidate = macro_definitions.back().candidate + 1;
    keys.push_back("");
  }
  for (const std::vector<token>& words : end_words_in_use(list, forms, in_use)) {
    const std::optional<std::vector<token>> chain =
        outlining_fill_definition_chain(list, definitions, words);
    if (!chain) {
      console << "The end words " << end_words_key(words) << " are not defined plainly enough to "
              << "outline their fill; the mesh is left as it is around their polygons." << nl;
      continue;
    }
    macro_definitions.push_back(sfm_setup(list, *chain, verbose, console, next_candidate));
    next_candidate = macro_definitions.back().candidate + 1;
    keys.push_back(end_words_key(words));
  }
  std::optional<std::vector<std::string_view>> in_force_body =
      in_force_fill_body(list, forms, console);
  if (in_force_body) {
    macro_definitions.push_back(sfm_setup(list, in_force_outlining_chain(*in_force_body), verbose,
                                          console, next_candidate));
  }
  token_position next = list.front();
  for (std::size_t i = 0; i < macro_definitions.size(); ++i) {
    sfm_result& d = macro_definitions[i];
    const std::string_view name = d.sfm_macro.front().text.substr(1);
    if (i == keys.size())
      macros.in_force = in_force_macro{name, std::move(*in_force_body)};
    else if (keys[i].empty())
      macros.plain = name;
    else
      macros.outlining.emplace(keys[i], name);
    if (d.sfm_start_locator && *d.sfm_start_locator == next) {
      token t;
      for (std::size_t k = 0; k < d.sfm_macro.size(); ++k)
        list.next_token(next, t);
      destroy(d.sfm_macro);
    } else {
      purge(d.sfm_macro, unit);
    }
  }
  return macros;
}

// A file whose polygons no set of moveto, lineto and end words draws may still draw them with
// procedures or forms of its own. Gives none when it has no run of them either.
// The redefining form is tried only where the others find no run.
std::optional<polygon_forms> forms_of_own_words(const token_list& list,
                                                const word_definitions& definitions,
                                                std::ostream& console) {
  polygon_forms forms = learn_polygon_forms(list, definitions);
  std::optional<redefining_form> redefining = std::move(forms.redefining);
  forms.redefining.reset();
  if (forms.empty() || !has_form_run(list, forms)) {
    forms = polygon_forms{};
    forms.redefining = std::move(redefining);
    if (forms.empty() || !has_form_run(list, forms))
      return std::nullopt;
  }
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
  if (const auto& r = forms.redefining) {
    console << "  x y " << r->moveto.text << " and relative offsets, with the words in force" << nl;
  }
  if (const auto& f = forms.framed) {
    console << "  frames around x y " << f->moveto.text << " ... x y " << f->lineto.text << " "
            << f->closepath.text << nl;
  }
  if (const auto& r = forms.restoring_frame) {
    console << "  frames around x y " << r->fresh_moveto.text << " dx dy " << r->rlineto.text
            << " ..." << nl;
  }
  return forms;
}

// The files that the drawing-operator scan refuses are tried with the forms of their own words;
// when those find nothing either, the scan's refusal stands.
polygon_counts repair_with_forms(token_list& list, const counted_data& data,
                                 const word_definitions& definitions, const run_settings& s,
                                 const fatal_error& refusal, output_unit& unit,
                                 std::ostream& console, group_watch* watch) {
  std::optional<polygon_forms> forms = forms_of_own_words(list, definitions, console);
  if (!forms)
    throw refusal;
  if (watch)
    watch->walks_forms();
  form_fill_macros macros;
  if (s.remove_mesh)
    macros = put_form_fill_macros(list, definitions, *forms, s.verbose, unit, console);
  console << nl;
  return walk_forms(list, data, *forms, macros, s.m, unit, console);
}

// Without -s, figures whose polygons all end with one word are still repaired: the scan for
// two end words is tried first, and only the scan for one reports a failure. Both are learnt in
// one pass; the second's text follows the first's stop.
drawing_tokens scan_drawing_tokens(const token_list& list, const counted_data& data,
                                   const word_definitions& definitions, run_settings& s,
                                   std::ostream& console) {
  if (s.min_sep_toks_given || s.min_sep_toks != 2)
    return drawing_token_scan(list, data, definitions, s.min_sep_toks, s.verbose, console);
  one_end_word_scan one_end_word;
  try {
    return drawing_token_scan(list, data, definitions, s.min_sep_toks, s.verbose, console,
                              one_end_word);
  } catch (const no_drawing_operators&) {
    console << "No polygons end with 2 or more operators; looking again with -s1." << nl;
  }
  s.min_sep_toks = 1;
  console << one_end_word.console;
  if (!one_end_word.dt)
    throw *one_end_word.stop;
  return std::move(*one_end_word.dt);
}

struct repair_result {
  std::int64_t if_size = 0;  // the bytes read: the input's size, also when not a regular file
  polygon_counts polygons;
};

repair_result repair(run_settings s, token_list list, output_unit& unit, std::ostream& console,
                     group_watch* watch = nullptr) {
  purge_comments(list, unit);
  list.condense_null_tokens();
  unit.put(processing_comment(s.m, local_time_now()));
  // Found once for the scan, its checks, the fill macro's set-up and the walk; the list's front
  // stays where it is until the walk.
  const counted_data data(list);
  const word_definitions definitions = find_word_definitions(list, data);
  drawing_tokens dt;
  try {
    dt = scan_drawing_tokens(list, data, definitions, s, console);
  } catch (const fatal_error& refusal) {
    const polygon_counts polygons =
        repair_with_forms(list, data, definitions, s, refusal, unit, console, watch);
    return {static_cast<std::int64_t>(list.text().size()), polygons};
  }
  drawing_tokens out_dt = dt;
  if (s.remove_mesh)
    set_up_fill_macro(list, definitions, out_dt, s.verbose, unit, console);
  console << nl;
  const polygon_counts polygons =
      walk_token_list(list, data, dt, out_dt, s.m, unit, console, watch);
  return {static_cast<std::int64_t>(list.text().size()), polygons};
}

// What one file's run did, for the summary of a run over several files.
struct file_outcome {
  std::string filename;
  std::string repaired_filename;
  int exit_status = exit_success;
  std::string refusal;  // the fatal message's first line, without its prefix
  std::int64_t if_size = 0;
  std::int64_t of_size = 0;
  polygon_counts polygons;
};

// A fatal stop on the way unwinds through `repaired`, which removes what was written.
void run_settings_given(const run_settings& s, file_outcome& outcome, std::ostream& console) {
  input_file input(s.filename);
  repaired_file repaired(s.repaired_filename, input.fd());
  output_unit unit(repaired.fd(), s.repaired_filename, [&repaired] { repaired.sync_so_far(); });
  const std::int64_t cs = clock_milliseconds();
  repair_result result;
  // A file that changed while it was read is the cause of whatever went wrong after.
  try {
    result = repair(s, input.tokens(console), unit, console);
    unit.flush();
  } catch (const std::bad_alloc&) {
    input.check_unchanged();
    throw fatal("out of memory; no repaired file was written.");
  } catch (const fatal_error&) {
    input.check_unchanged();
    throw;
  }
  input.check_unchanged();
  console << nl << "Repaired filename is '" << s.repaired_filename << "'" << nl;
  const std::int64_t ce = clock_milliseconds();
  input.close();
  const std::int64_t of_size = repaired.put_in_place();
  console << elapsed_time_line(cs, ce) << nl << reduction_line(result.if_size, of_size) << nl;
  outcome.if_size = result.if_size;
  outcome.of_size = of_size;
  outcome.polygons = result.polygons;
}

constexpr std::string_view program_prefix = "tilefuse: ";
constexpr std::string_view fatal_prefix = "fatal error --- ";

std::string_view without_prefix(std::string_view text, std::string_view prefix) {
  return text.starts_with(prefix) ? text.substr(prefix.size()) : text;
}

// The fatal message with the file it is about after the program's name.
std::string naming_the_file(std::string_view message, const std::string& filename) {
  return std::string(program_prefix) + filename + ": " +
         std::string(without_prefix(message, program_prefix));
}

std::string reason_of(std::string_view message) {
  std::string_view line = message.substr(0, message.find(nl));
  return std::string(without_prefix(without_prefix(line, program_prefix), fatal_prefix));
}

// A repaired file this run has already written, under whatever name it is given again.
class written_files {
 public:
  bool holds(const std::string& name) const {
    struct stat st;
    return ::stat(name.c_str(), &st) == 0 && files_.count({st.st_dev, st.st_ino}) > 0;
  }
  void add(const std::string& name) {
    struct stat st;
    if (::stat(name.c_str(), &st) == 0)
      files_.insert({st.st_dev, st.st_ino});
  }

 private:
  std::set<std::pair<dev_t, ino_t>> files_;
};

// One file's run: its console block (on `block`, which -q silences) and its fatal message (on
// `console`, naming the file when there are several).
file_outcome run_one_file(const run_settings& s, bool several, written_files& written,
                          std::ostream& block, std::ostream& console) {
  file_outcome outcome;
  outcome.filename = s.filename;
  outcome.repaired_filename = s.repaired_filename;
  try {
    if (several) {
      check_file_exists(s);
      if (written.holds(s.repaired_filename))
        throw fatal("cannot create '" + s.repaired_filename + "': this run has written it already");
    }
    run_settings_given(s, outcome, block);
    written.add(s.repaired_filename);
  } catch (const fatal_error& stop) {
    block << std::flush;
    const std::string_view message = stop.what();
    console << (several ? naming_the_file(message, s.filename) : std::string(message))
            << std::flush;
    outcome.exit_status = exit_fatal;
    outcome.refusal = reason_of(message);
  }
  return outcome;
}

std::string summary_line(const file_outcome& o) {
  if (o.exit_status != exit_success)
    return o.filename + ": not repaired: " + o.refusal;
  return o.filename + ": " + o.repaired_filename + ", " + std::to_string(o.if_size) + " -> " +
         std::to_string(o.of_size) + " bytes, " + std::to_string(o.polygons.before) + " -> " +
         std::to_string(o.polygons.after) + " polygons";
}

int run_files(const start_up& start, std::ostream& console) {
  std::ostream silent(nullptr);
  std::ostream& block = start.quiet ? silent : console;
  const bool several = start.runs.size() > 1;
  written_files written;
  std::vector<file_outcome> outcomes;
  int worst = exit_success;
  for (const run_settings& s : start.runs) {
    if (several && !outcomes.empty())
      block << nl;
    outcomes.push_back(run_one_file(s, several, written, block, console));
    worst = std::max(worst, outcomes.back().exit_status);
  }
  if (several) {
    block << nl;
    for (const file_outcome& o : outcomes)
      console << summary_line(o) << nl;
    console << std::flush;
  }
  return worst;
}

int repair_list_in_memory(const run_settings& s, token_list list, output_unit& unit,
                          std::ostream& console, group_watch* watch) {
  try {
    repair(s, std::move(list), unit, console, watch);
    return exit_success;
  } catch (const fatal_error& stop) {
    console << stop.what() << std::flush;
    return exit_fatal;
  }
}

}  // namespace

int repair_in_memory(const run_settings& s, std::string input, output_unit& unit,
                     std::ostream& console, group_watch* watch) {
  return repair_list_in_memory(s, token_list(std::move(input)), unit, console, watch);
}

int repair_in_memory(const run_settings& s, std::unique_ptr<const list_text> input,
                     output_unit& unit, std::ostream& console, group_watch* watch) {
  return repair_list_in_memory(s, token_list(std::move(input)), unit, console, watch);
}

int run(const std::vector<std::string>& args, std::istream& replies, std::ostream& console) {
  start_up start;
  try {
    start = take_settings(args, replies, console);
  } catch (const fatal_error& stop) {
    console << stop.what() << std::flush;
    return exit_fatal;
  }
  if (start.runs.empty())
    return start.exit_status;
  return run_files(start, console);
}

}  // namespace tilefuse
