#include "setup/restoring_frame_form.h"

#include <algorithm>

#include "setup/word_definitions.h"
#include "tokens/string_utils.h"

namespace tilefuse {
namespace {

token word_token_of(std::string_view text) {
  token t;
  t.text = text;
  t.kind = word_token;
  return t;
}

// The words of W's body, when they are all words and mean the same written out.
std::optional<std::vector<std::string_view>> plain_body(const token_list& list,
                                                        const frame_effect& effect,
                                                        const frame_word_definition& d) {
  std::vector<std::string_view> words;
  token t;
  for (token_position at = d.body_from; at < d.body_to && list.next_token(at, t);) {
    const std::string_view w = without_trailing_spaces(t.text);
    auto found = effect.definitions().find(w);
    const bool defined = found != effect.definitions().end();
    if (t.kind != word_token || w.starts_with('/') || w.starts_with('%') ||
        (defined &&
         (found->second.size() != 1 || effect.literal_count(w) != 1 || is_postscript_operator(w))))
      return std::nullopt;
    words.push_back(w);
  }
  return words;
}

// Whether the procedure is made of PostScript's own operators and numbers alone: what a polygon
// procedure draws is read by the first definitions of the words it calls.
bool calls_no_word_of_the_file(const token_list& list, const frame_effect& effect,
                               const frame_word_definition& d) {
  if (d.alias.data() || !d.closed)
    return false;
  token t;
  for (token_position at = d.body_from; at < d.body_to && list.next_token(at, t);) {
    if (t.kind == word_token && effect.definitions().contains(without_trailing_spaces(t.text)))
      return false;
  }
  return true;
}

// Each word "gsave P G1 ... Gk" of the file, defined once outside procedures, whose P draws one
// polygon from its operands after clearing the path, and does not fill it.
std::vector<framed_procedure> framed_procedures(const token_list& list, const frame_effect& effect,
                                                const word_definitions& definitions) {
  std::vector<framed_procedure> found;
  for (const auto& [name, defs] : effect.definitions()) {
    if (defs.size() != 1 || !defs[0].top_level || !defs[0].closed || defs[0].alias.data() ||
        effect.literal_count(name) != 1)
      continue;
    std::optional<std::vector<std::string_view>> words = plain_body(list, effect, defs[0]);
    if (!words || words->size() < 2 || words->front() != "gsave")
      continue;
    const std::string_view p = (*words)[1];
    auto p_defs = effect.definitions().find(p);
    if (p_defs == effect.definitions().end() || p_defs->second.size() != 1 ||
        effect.literal_count(p) != 1 || !calls_no_word_of_the_file(list, effect, p_defs->second[0]))
      continue;
    std::optional<polygon_procedure> procedure = read_polygon_procedure(p, definitions, list);
    if (!procedure || !procedure->starts_afresh || procedure->fills ||
        std::count(words->begin(), words->end(), p) != 1)
      continue;
    framed_procedure f;
    f.word = word_token_of(name);
    f.procedure = std::move(*procedure);
    f.polygon_word = p;
    f.opening = "gsave ";
    for (std::size_t i = 2; i < words->size(); ++i)
      f.closing.append(i > 2 ? " " : "").append((*words)[i]);
    found.push_back(std::move(f));
  }
  std::ranges::sort(found, {}, [](const framed_procedure& f) { return f.word.text; });
  return found;
}

}  // namespace

std::optional<restoring_frame_form> learn_restoring_frame_form(const token_list& list) {
  return learn_restoring_frame_form(list, find_word_definitions(list));
}

std::optional<restoring_frame_form> learn_restoring_frame_form(
    const token_list& list, const word_definitions& definitions) {
  auto effect = std::make_shared<const frame_effect>(list);
  // A procedure bound before the file redefines an operator keeps the operator: what a frame
  // does is read by the names alone.
  if (std::ranges::any_of(effect->definitions(),
                          [](const auto& d) { return is_postscript_operator(d.first); }))
    return std::nullopt;
  using defined_word = frame_effect::defined_word;
  const std::optional<defined_word> fresh = effect->word_defined_as({"newpath", "moveto"});
  const std::optional<defined_word> relative = effect->word_defined_as({"rlineto"});
  if (!fresh || !relative)
    return std::nullopt;
  const std::optional<defined_word> lineto = effect->word_defined_as({"lineto"});
  const std::optional<defined_word> closepath = effect->word_defined_as({"closepath"});
  restoring_frame_form form;
  form.fresh_moveto = word_token_of(fresh->word);
  form.rlineto = word_token_of(relative->word);
  form.out.moveto = form.fresh_moveto;
  form.out.lineto = word_token_of(lineto ? lineto->word : "lineto");
  form.out.end = word_token_of(closepath ? closepath->word : "closepath");
  form.defined_before = std::max({fresh->defined_before, lineto ? lineto->defined_before : 0,
                                  closepath ? closepath->defined_before : 0});
  form.procedures = framed_procedures(list, *effect, definitions);
  form.effect = std::move(effect);
  return form;
}

}  // namespace tilefuse
