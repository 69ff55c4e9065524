#include "setup/word_expansion.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>

#include "setup/colour_fill_macro.h"
#include "setup/sfm_setup.h"
#include "tokens/string_utils.h"

namespace tilefuse {
namespace {

constexpr std::array<std::string_view, 2> fill_macro_meaning = {"closepath", "fill"};

// The tokens between the braces of the fill procedure's definition.
std::span<const token> fill_macro_body() {
  const std::vector<token>& chain = sfm_definition_chain();
  auto close = std::find_if(chain.begin() + 1, chain.end(),
                            [](const token& t) { return t.kind == brace_token; });
  return {chain.begin() + 1, close};
}

// Whether the tokens from `at` on, before `to`, begin with `expected`; `at` moves past those read.
bool starts_with(const token_list& list, token_position& at, token_position to,
                 std::span<const token> expected) {
  token t;
  for (const token& e : expected) {
    if (at >= to || !list.next_token(at, t) || tok_neq_tok(t, e))
      return false;
  }
  return true;
}

bool holds_fill_macro_body(const word_definition& procedure, const token_list& list) {
  token_position at = procedure.body_from;
  return starts_with(list, at, procedure.body_to, fill_macro_body()) && at == procedure.body_to;
}

// For a procedure that holds the body of the colour-keeping fill procedure, "closepath false
// upath", the end words, then "gsave 0 setlinewidth [] 0 setdash ustroke grestore": the stretch of
// the end words, [from, to).
struct end_words_stretch {
  token_position from;
  token_position to;
};

std::optional<end_words_stretch> colour_fill_end_words(const word_definition& procedure,
                                                       const token_list& list) {
  token_position at = procedure.body_from;
  if (!starts_with(list, at, procedure.body_to, colour_fill_body_head()))
    return std::nullopt;
  const std::span<const token> tail = colour_fill_body_tail();
  std::vector<token_position> rest;  // the positions of the tokens that follow the head
  token t;
  for (token_position here = at; here < procedure.body_to && list.next_token(here, t);)
    rest.push_back(here);
  if (rest.size() < tail.size())
    return std::nullopt;
  // rest holds the position after each token; the tail begins after the one before it.
  const std::size_t words = rest.size() - tail.size();
  token_position tail_from = words == 0 ? at : rest[words - 1];
  token_position check = tail_from;
  if (!starts_with(list, check, procedure.body_to, tail))
    return std::nullopt;
  return end_words_stretch{at, tail_from};
}

// A definition whose words are being taken one at a time.
struct frame {
  std::string_view word;
  const word_definition* definition = nullptr;
  bool fill_macro = false;
  bool closepath_first = false;  // the colour-keeping fill procedure: closepath, its end words
  std::size_t taken = 0;         // words given so far, for an alias or the fill macro
  token_position at;             // the next token of a procedure
  token_position to;             // where its tokens end
  std::size_t height = 1;        // the longest chain of definitions from here seen so far
};

class expander {
 public:
  expander(const word_definitions& definitions, const token_list& list)
      : definitions_(definitions), list_(list) {}

  word_meaning expand(std::string_view word) {
    word = without_trailing_spaces(word);
    auto root = definitions_.find(word);
    if (root == definitions_.end())
      return {true, {word}};
    if (!enter(word, root->second))
      return {};
    while (!stack_.empty()) {
      if (!step())
        return {};
    }
    return {true, std::move(words_)};
  }

 private:
  // Takes the next word of the innermost definition; false when the meaning is unknown.
  bool step() {
    frame& top = stack_.back();
    std::string_view word;
    if (!next_word(top, word)) {
      leave();
      return true;
    }
    auto found = definitions_.find(word);
    if (found == definitions_.end()) {
      add_word(word);
      return true;
    }
    auto done = heights_.find(word);
    if (done == heights_.end())
      return stack_.size() < max_definition_depth && enter(word, found->second);
    if (done->second == in_progress)
      return false;  // a loop
    // Its words were all taken when it was first met; reading it again for every use would make
    // shared definitions cost exponential time. Only the length of its chains still counts.
    top.height = std::max(top.height, done->second + 1);
    return stack_.size() + done->second <= max_definition_depth;
  }

  bool enter(std::string_view word, const word_definition& definition) {
    bool procedure = !definition.alias.data();
    if (procedure && !definition.closed)
      return false;
    frame f;
    f.word = word;
    f.definition = &definition;
    f.fill_macro = procedure && holds_fill_macro_body(definition, list_);
    f.at = definition.body_from;
    f.to = definition.body_to;
    if (procedure && !f.fill_macro) {
      if (std::optional<end_words_stretch> end_words = colour_fill_end_words(definition, list_)) {
        f.closepath_first = true;
        f.at = end_words->from;
        f.to = end_words->to;
      }
    }
    heights_[word] = in_progress;
    stack_.push_back(f);
    return true;
  }

  void leave() {
    std::size_t height = stack_.back().height;
    heights_[stack_.back().word] = height;
    stack_.pop_back();
    if (!stack_.empty())
      stack_.back().height = std::max(stack_.back().height, height + 1);
  }

  bool next_word(frame& f, std::string_view& word) const {
    if (f.definition->alias.data()) {
      if (f.taken > 0)
        return false;
      ++f.taken;
      word = f.definition->alias;
      return true;
    }
    if (f.fill_macro) {
      if (f.taken == fill_macro_meaning.size())
        return false;
      word = fill_macro_meaning[f.taken++];
      return true;
    }
    if (f.closepath_first && f.taken == 0) {
      ++f.taken;
      word = "closepath";
      return true;
    }
    token t;
    for (token_position here = f.at; f.at < f.to && list_.next_token(f.at, t); here = f.at) {
      if (t.kind == word_token) {
        word = without_trailing_spaces(t.text);
        if (word == "gsave")
          read_outlining_fill(here, f, word);
        return true;
      }
    }
    return false;
  }

  // The outlining fill procedure's fill, from `at` on, is read as the fill it outlines.
  void read_outlining_fill(token_position at, frame& f, std::string_view& word) const {
    for (std::string_view fill : {"fill", "eofill"}) {
      token_position here = at;
      if (starts_with(list_, here, f.to, outlining_fill(fill))) {
        word = fill;
        f.at = here;
        return;
      }
    }
  }

  void add_word(std::string_view word) {
    if (seen_.insert(word).second)
      words_.push_back(word);
  }

  static constexpr std::size_t in_progress = 0;

  const word_definitions& definitions_;
  const token_list& list_;
  std::vector<frame> stack_;
  // Definitions entered: the longest chain of definitions from each, or in_progress.
  std::unordered_map<std::string_view, std::size_t> heights_;
  std::unordered_set<std::string_view> seen_;
  std::vector<std::string_view> words_;
};

}  // namespace

word_meaning expand_word(std::string_view word, const word_definitions& definitions,
                         const token_list& list) {
  return expander(definitions, list).expand(word);
}

}  // namespace tilefuse
