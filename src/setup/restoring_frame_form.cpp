#include "setup/restoring_frame_form.h"

#include <algorithm>

namespace tilefuse {
namespace {

token word_token_of(std::string_view text) {
  token t;
  t.text = text;
  t.kind = word_token;
  return t;
}

}  // namespace

std::optional<restoring_frame_form> learn_restoring_frame_form(const token_list& list) {
  auto effect = std::make_shared<const frame_effect>(list);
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
  form.effect = std::move(effect);
  return form;
}

}  // namespace tilefuse
