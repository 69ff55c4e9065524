#include "setup/colour_fill_macro.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "setup/word_definitions.h"
#include "setup/word_expansion.h"
#include "tokens/string_utils.h"

namespace tilefuse {
namespace {

constexpr std::array<std::string_view, 3> close_and_fill = {"closepath", "fill", "eofill"};
constexpr std::array<std::string_view, 3> other_undefined_operators = {"newpath", "gsave",
                                                                       "grestore"};

template <std::size_t n>
bool is_one_of(std::string_view word, const std::array<std::string_view, n>& words) {
  return std::ranges::find(words, word) != words.end();
}

// "{closepath false upath", its last token without the line end that tokenize gives it.
const std::vector<token>& head_chain() {
  static const std::vector<token> chain = [] {
    std::vector<token> c = tokenize(" {closepath false upath", -1);
    c.back().line_ends = 0;
    return c;
  }();
  return chain;
}

// "gsave 0 setlinewidth [] 0 setdash ustroke grestore} bind def" and the line end.
const std::vector<token>& tail_chain() {
  static const std::vector<token> chain =
      tokenize(" gsave 0 setlinewidth [] 0 setdash ustroke grestore} bind def", -1);
  return chain;
}

constexpr std::size_t body_tail_size = 8;

}  // namespace

bool end_words_only_close_and_fill(const token_list& list, const drawing_tokens& dt) {
  return end_words_only_close_and_fill(list, find_word_definitions(list), dt);
}

bool end_words_only_close_and_fill(const token_list& list, const word_definitions& definitions,
                                   const drawing_tokens& dt) {
  auto only_closes_and_fills = [&](const token& word) {
    std::string_view text = without_trailing_spaces(word.text);
    if (!definitions.contains(text))
      return !is_one_of(text, other_undefined_operators);
    const word_meaning m = expand_word(text, definitions, list);
    return m.known && std::ranges::all_of(
                          m.words, [](std::string_view w) { return is_one_of(w, close_and_fill); });
  };
  return only_closes_and_fills(dt.end) &&
         std::ranges::all_of(dt.further_end_words, only_closes_and_fills);
}

bool end_words_may_save_the_graphics_state(const token_list& list, const drawing_tokens& dt) {
  return end_words_may_save_the_graphics_state(list, find_word_definitions(list), dt);
}

bool end_words_may_save_the_graphics_state(const token_list& list,
                                           const word_definitions& definitions,
                                           const drawing_tokens& dt) {
  constexpr std::array<std::string_view, 2> saves = {"gsave", "save"};
  auto may_save = [&](const token& word) {
    const word_meaning m = expand_word(without_trailing_spaces(word.text), definitions, list);
    return !m.known ||
           std::ranges::any_of(m.words, [&](std::string_view w) { return is_one_of(w, saves); });
  };
  return may_save(dt.end) || std::ranges::any_of(dt.further_end_words, may_save);
}

std::vector<token> colour_fill_definition_chain(const drawing_tokens& dt) {
  std::vector<token> chain = head_chain();
  auto add_word = [&chain](token word) {
    word.leading_spaces = 1;
    word.line_ends = 0;
    word.line_number = -1;
    word.kind = word_token;
    chain.push_back(word);
  };
  add_word(dt.end);
  std::ranges::for_each(dt.further_end_words, add_word);
  chain.insert(chain.end(), tail_chain().begin(), tail_chain().end());
  return chain;
}

std::span<const token> colour_fill_body_head() {
  return std::span<const token>(head_chain()).subspan(1);
}

std::span<const token> colour_fill_body_tail() {
  return std::span<const token>(tail_chain()).first(body_tail_size);
}

}  // namespace tilefuse
