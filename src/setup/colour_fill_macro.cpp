/*
 * Builds replacement fill procedures as token chains and decides from the file's definitions which
 * end words they suit. Two predicates expand the end words and look for operators in the result.
 * One builder wraps the end words between a saved path and its outline, while two others write out
 * a body and replace each fill in it by a fill that also outlines. The fixed pieces are tokenized
 * once into static vectors, which the chains copy and the returned spans view. Functions without a
 * definitions argument find the definitions on each call, so a caller with several questions does
 * better to pass them.
 */
#include "setup/colour_fill_macro.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <unordered_map>

#include "setup/word_definitions.h"
#include "setup/word_expansion.h"
#include "tokens/string_utils.h"
#include "tokens/token_text.h"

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

// Counts gsave, 0, setlinewidth, [], 0, setdash, ustroke and grestore, with [] as one token, and
// so stops before the closing brace, bind and def. It must change together with the text of
// tail_chain.
constexpr std::size_t body_tail_size = 8;

// The operators that the outlining fill adds or replaces: the file may define none of them.
constexpr std::array<std::string_view, 9> outline_operators = {
    "closepath",    "gsave",   "grestore", "fill",   "eofill",
    "setlinewidth", "setdash", "stroke",   "newpath"};

// Pieces that stand inside a definition must not end the line; the closing pieces are tokenized
// directly and keep their line end, so the whole definition is one line.
std::vector<token> one_line_chain(std::string_view text) {
  std::vector<token> chain = tokenize(text, -1);
  chain.back().line_ends = 0;
  return chain;
}

// What a fill or eofill of an end word's body becomes in the outlining fill procedure.
const std::vector<token>& outlining(std::string_view fill_word) {
  static const std::vector<token> fill = one_line_chain(
      " gsave fill grestore gsave 0 setlinewidth [] 0 setdash stroke grestore newpath");
  static const std::vector<token> eofill = one_line_chain(
      " gsave eofill grestore gsave 0 setlinewidth [] 0 setdash stroke grestore newpath");
  return fill_word == "fill" ? fill : eofill;
}

// A word that runs what it names: no literal, string, array, procedure or comment.
bool is_plain_word(const token& t) {
  if (t.kind != word_token || t.text.empty())
    return false;
  // The cast is needed because isalpha is undefined for negative char values.
  const auto first = static_cast<unsigned char>(t.text.front());
  return std::isalpha(first) || first == '_';
}

token body_word(std::string_view text) {
  token t;
  t.text = text;
  t.leading_spaces = 1;
  return t;
}

// For each of `names`, its definitions as the definitions pass reads them: the literal "/W"
// followed by a procedure or by another literal name (an alias, which `bind` may have replaced by
// the operator it names when the end word was defined).
struct literal_uses {
  std::size_t count = 0;
  bool procedures_only = true;
};

std::unordered_map<std::string_view, literal_uses> literal_uses_of(
    const token_list& list, const std::vector<std::string_view>& names) {
  std::unordered_map<std::string_view, literal_uses> uses;
  for (std::string_view name : names)
    uses.emplace(name, literal_uses{});
  literal_uses* pending = nullptr;  // the name whose next token is being waited for
  token_position at = list.front();
  token t;
  while (list.next_token(at, t)) {
    list.passed(at.offset);
    const std::string_view text = without_trailing_spaces(t.text);
    const bool literal = t.kind == word_token && text.starts_with('/');
    if (pending && (literal || (t.kind == brace_token && text.starts_with('{')))) {
      ++pending->count;
      pending->procedures_only = pending->procedures_only && !literal;
    }
    // Only the token right after the name counts, so "/f 3 def" adds nothing. In "/f /g load def"
    // the token /g counts as an alias of f and may then itself become the pending name, which is
    // why the reset comes before the lookup.
    pending = nullptr;
    if (!literal)
      continue;
    auto found = uses.find(text.substr(1));
    if (found != uses.end())
      pending = &found->second;
  }
  return uses;
}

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
    // A body of "gsave fill grestore" fails because of gsave, while a known meaning without words
    // passes, as all_of holds for an empty list.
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
    // An unknown meaning counts as saving, so the answer errs towards true.
    return !m.known ||
           std::ranges::any_of(m.words, [&](std::string_view w) { return is_one_of(w, saves); });
  };
  return may_save(dt.end) || std::ranges::any_of(dt.further_end_words, may_save);
}

std::vector<token> colour_fill_definition_chain(const drawing_tokens& dt) {
  std::vector<token> chain = head_chain();
  // The word is taken by value, so the caller's tokens stay as they are. Setting the kind turns an
  // optional end word into an ordinary one: in the procedure it runs each time.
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

std::optional<std::vector<token>> outlining_fill_definition_chain(
    const token_list& list, std::span<const token> end_words) {
  return outlining_fill_definition_chain(list, find_word_definitions(list), end_words);
}

std::optional<std::vector<token>> outlining_fill_definition_chain(
    const token_list& list, const word_definitions& definitions, std::span<const token> end_words) {
  // The body's fill and closepath are read as the operators, and the outline adds more of them, so
  // one redefinition among these would change what the procedure draws.
  if (std::ranges::any_of(outline_operators,
                          [&](std::string_view op) { return definitions.contains(op); }))
    return std::nullopt;
  std::vector<token> body;
  std::vector<std::string_view> defined_end_words;
  for (const token& end_word : end_words) {
    const std::string_view text = without_trailing_spaces(end_word.text);
    auto found = definitions.find(text);
    if (found == definitions.end()) {
      body.push_back(body_word(text));
      continue;
    }
    defined_end_words.push_back(text);
    const word_definition& d = found->second;
    // An alias with data names the word to run: "/h /closepath load def" puts closepath in the
    // body. Otherwise the definition is a procedure, whose tokens are copied below.
    if (d.alias.data()) {
      body.push_back(body_word(d.alias));
      continue;
    }
    if (!d.closed)
      return std::nullopt;
    token_position at = d.body_from;
    token t;
    while (at < d.body_to && list.next_token(at, t)) {
      // A string, array, literal name or nested procedure ends the attempt, because only a flat
      // run of words and numbers is copied.
      if (!is_number(t) && !is_plain_word(t))
        return std::nullopt;
      token kept = body_word(without_trailing_spaces(t.text));
      kept.kind = t.kind;
      body.push_back(kept);
    }
  }
  std::vector<std::string_view> names = defined_end_words;
  for (const token& t : body) {
    if (t.kind == word_token && definitions.contains(t.text))
      names.push_back(t.text);
  }
  const auto uses = literal_uses_of(list, names);
  // The copied body stands for a single definition. With "/f {fill} def" and later "/f {eofill}
  // def" the count is 2, and one body could not serve for both.
  if (std::ranges::any_of(defined_end_words,
                          [&](std::string_view w) { return uses.at(w).count != 1; }))
    return std::nullopt;
  std::vector<token> chain = one_line_chain(" {closepath");
  std::size_t fills = 0;
  for (const token& t : body) {
    if (t.kind == word_token && definitions.contains(t.text)) {
      // The word is kept by name, so it must be looked up at run time in the end word as well. An
      // alias might have been replaced by its operator when bind ran; several procedure
      // definitions do no harm here.
      if (!uses.at(t.text).procedures_only)
        return std::nullopt;
      chain.push_back(t);
    } else if (t.kind == word_token && (t.text == "fill" || t.text == "eofill")) {
      ++fills;
      chain.insert(chain.end(), outlining(t.text).begin(), outlining(t.text).end());
    } else {
      chain.push_back(t);
    }
  }
  // Only fills standing in the body itself are counted. With "/f {F} def /F {fill} def" the body
  // is F, which is kept unopened, so the count stays 0 and there is no chain.
  if (fills == 0)
    return std::nullopt;
  const std::vector<token> tail = tokenize("} bind def", -1);
  chain.insert(chain.end(), tail.begin(), tail.end());
  return chain;
}

std::span<const token> outlining_fill(std::string_view fill_word) {
  return outlining(fill_word);
}

std::span<const token> colour_fill_body_head() {
  return std::span<const token>(head_chain()).subspan(1);
}

std::span<const token> colour_fill_body_tail() {
  return std::span<const token>(tail_chain()).first(body_tail_size);
}

// For the body fCol, fill the result reads {fCol closepath gsave fill grestore gsave 0
// setlinewidth [] 0 setdash stroke grestore newpath} def. The closepath goes before each fill and
// not once at the start, so words ahead of the fill still meet the path as it was.
std::vector<token> in_force_outlining_chain(std::span<const std::string_view> body) {
  std::vector<token> chain = one_line_chain(" {");
  bool first = true;
  for (std::string_view w : body) {
    if (w == "fill" || w == "eofill") {
      chain.push_back(body_word("closepath"));
      chain.insert(chain.end(), outlining(w).begin(), outlining(w).end());
    } else {
      token t = body_word(w);
      t.kind = is_number_text(w.data(), w.data() + w.size()) ? number_token : word_token;
      chain.push_back(t);
    }
    // Index 0 is the brace, so index 1 is the first token of the body, whichever branch wrote it;
    // it follows the brace without a space.
    if (first)
      chain[1].leading_spaces = 0;
    first = false;
  }
  const std::vector<token> tail = tokenize("} def", -1);
  chain.insert(chain.end(), tail.begin(), tail.end());
  return chain;
}

std::span<const std::string_view> in_force_outline_operators() {
  // The closing bracket is listed because PostScript builds the outline's empty dash array by
  // running it as an operator.
  static constexpr std::array<std::string_view, 10> operators = {
      "closepath",    "gsave",   "fill",   "eofill",  "grestore",
      "setlinewidth", "setdash", "stroke", "newpath", "]"};
  return operators;
}

}  // namespace tilefuse
