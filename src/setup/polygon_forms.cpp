#include "setup/polygon_forms.h"

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <unordered_map>

#include "setup/absolute_fill_check.h"
#include "setup/word_definitions.h"
#include "setup/word_expansion.h"
#include "tokens/string_utils.h"
#include "tokens/token_cursor.h"

namespace tilefuse {
namespace {

// The most end words looked at after a procedure before one fills.
constexpr std::size_t max_end_words = 4;

constexpr std::array<std::string_view, 9> path_operators = {
    "moveto", "lineto", "curveto", "rmoveto", "rlineto", "rcurveto", "arc", "arcn", "arct"};

constexpr std::array<std::string_view, 5> output_operators = {"moveto", "lineto", "closepath",
                                                              "fill", "newpath"};

token word_token_of(std::string_view text) {
  token t;
  t.text = text;
  t.kind = word_token;
  return t;
}

bool fills(const word_meaning& m) {
  return std::ranges::any_of(m.words,
                             [](std::string_view w) { return w == "fill" || w == "eofill"; });
}

bool only_fills(const word_meaning& m) {
  return m.known && std::ranges::all_of(m.words, [](std::string_view w) {
           return w == "fill" || w == "eofill" || w == "closepath" || w == "newpath";
         });
}

using word_counts = std::map<std::vector<std::string_view>, std::int64_t>;

// The words counted most often, the first in the map's order among equals.
std::optional<std::vector<std::string_view>> most_frequent(const word_counts& counts) {
  std::optional<std::vector<std::string_view>> best;
  std::int64_t best_count = 0;
  for (const auto& [words, count] : counts) {
    if (count > best_count) {
      best = words;
      best_count = count;
    }
  }
  return best;
}

class form_learner {
 public:
  form_learner(const token_list& list, const word_definitions& definitions)
      : list_(list), definitions_(definitions) {
    for (const auto& [name, definition] : definitions_)
      names_.push_back(name);
    std::ranges::sort(names_);
  }

  polygon_forms learn() {
    polygon_forms forms;
    if (std::ranges::any_of(output_operators,
                            [&](std::string_view op) { return definitions_.contains(op); }))
      return forms;
    moveto_ = word_meaning_exactly("moveto");
    lineto_ = word_meaning_exactly("lineto");
    closepath_ = word_meaning_exactly("closepath");
    fill_ = word_meaning_exactly("fill");
    find_top_level_definitions();
    find_procedures();
    rlineto_ = word_meaning_exactly("rlineto");
    count_end_words();
    for (candidate& c : candidates_) {
      if (!c.best_end_words)
        continue;
      procedure_form form;
      form.word = word_token_of(c.word);
      form.procedure = std::move(c.procedure);
      for (std::string_view w : *c.best_end_words)
        form.end_words.push_back(word_token_of(w));
      if (!defined_once(form.word) || !all_defined_once(form.end_words))
        continue;
      form.out = standalone_out_words(
          form.procedure.fills ? std::vector<token>{standalone(fill_)} : form.end_words,
          form.defined_before);
      form.fill_macro_fits = fill_macro_fits(form.out);
      forms.procedures.push_back(std::move(form));
    }
    const bool path_words_of_the_file =
        moveto_.text != "moveto" && lineto_.text != "lineto" && closepath_.text != "closepath";
    const bool path_words_once = all_defined_once({moveto_, lineto_, closepath_});
    if (path_words_of_the_file && fill_.text != "fill" && path_words_once && defined_once(fill_))
      forms.closing_moveto =
          closing_moveto_form{moveto_, lineto_, closepath_, fill_, out_words({fill_})};
    if (path_words_of_the_file && path_words_once)
      forms.framed = framed();
    forms.relative = relative();
    forms.restoring_frame = learn_restoring_frame_form(list_, definitions_);
    if (rlineto_.text != "rlineto") {
      forms.redefining = redefining_form{moveto_, lineto_, out_words({}), false};
      forms.redefining->out.further_end_words.clear();
    }
    return forms;
  }

  std::optional<relative_form> relative() {
    const token rlineto = rlineto_;
    if (!relative_words_counted())
      return std::nullopt;
    std::optional<std::vector<std::string_view>> end = most_frequent(relative_end_word_counts_);
    if (!end)
      return std::nullopt;
    relative_form form;
    for (std::string_view w : *end)
      form.end_words.push_back(word_token_of(w));
    const token newpath = word_meaning_exactly("newpath");
    if (!all_defined_once(form.end_words) || !all_defined_once({moveto_, rlineto, newpath}))
      return std::nullopt;
    if (newpath.text != "newpath")
      form.newpath = newpath;
    form.moveto = moveto_;
    form.rlineto = rlineto;
    form.out = standalone_out_words(form.end_words, form.defined_before);
    form.fill_macro_fits = fill_macro_fits(form.out);
    return form;
  }

 private:
  framed_form framed() {
    framed_form form;
    form.moveto = moveto_;
    form.lineto = lineto_;
    form.closepath = closepath_;
    form.saves = {"gsave"};
    form.restores = {"grestore"};
    form.fills = {"fill", "eofill"};
    form.adds_to_path.insert(path_operators.begin(), path_operators.end());
    form.clears_path = {"newpath"};
    form.out = out_words({});
    for (std::string_view name : names_) {
      const word_meaning& m = meaning(name);
      if (!m.known) {
        form.spoils.insert(name);
        continue;
      }
      auto holds = [&](std::string_view w) {
        return std::ranges::find(m.words, w) != m.words.end();
      };
      if (holds("gsave") && !holds("grestore")) {
        form.saves.insert(name);
        if (holds("begin") && !holds("end"))
          form.dictionary_saves.insert(name);
      }
      if (holds("grestore") && !holds("gsave")) {
        form.restores.insert(name);
        if (holds("end") && !holds("begin"))
          form.dictionary_restores.insert(name);
      }
      if (holds("def") || holds("store"))
        form.defines.insert(name);
      if (std::ranges::any_of(path_operators, holds))
        form.adds_to_path.insert(name);
      if (holds("newpath"))
        form.clears_path.insert(name);
      if (fills(m))
        form.fills.insert(name);
      if (std::ranges::any_of(m.words, [](std::string_view w) {
            return w.find("stroke") != w.npos || w.find("show") != w.npos || w == "image" ||
                   w == "imagemask" || w == "shfill";
          }))
        form.spoils.insert(name);
    }
    return form;
  }

  struct candidate {
    std::string_view word;
    polygon_procedure procedure;
    word_counts end_word_counts;
    std::optional<std::vector<std::string_view>> best_end_words;
  };

  // Whether the fill macro fills as the out words' end words would.
  bool fill_macro_fits(const drawing_tokens& out) {
    return std::ranges::all_of(out.further_end_words,
                               [&](const token& w) { return only_fills(meaning(w.text)); });
  }

  const word_meaning& meaning(std::string_view word) {
    auto found = meanings_.find(word);
    if (found == meanings_.end())
      found = meanings_.emplace(word, expand_word(word, definitions_, list_)).first;
    return found->second;
  }

  // The shortest of the file's words that comes down to `op` alone; `op` itself when none does.
  token word_meaning_exactly(std::string_view op) {
    std::string_view best;
    for (std::string_view name : names_) {
      const word_meaning& m = meaning(name);
      if (m.known && m.words.size() == 1 && m.words[0] == op &&
          (!best.data() || name.size() < best.size()))
        best = name;
    }
    return word_token_of(best.data() ? best : op);
  }

  // The file's words that a form whose polygons do not use them may write: those defined outside
  // any procedure, by the first such definition; a word defined only inside a procedure may not
  // be defined where the polygons are.
  void find_top_level_definitions() {
    std::unordered_map<std::string_view, std::size_t*> wanted;
    for (const token* w : {&moveto_, &lineto_, &closepath_, &fill_}) {
      if (definitions_.contains(w->text))
        wanted.emplace(w->text, &top_level_[w->text]);
    }
    std::int64_t depth = 0;
    token_position at = list_.front();
    token t;
    for (token_position here = at; !wanted.empty() && list_.next_token(at, t); here = at) {
      if (t.kind == brace_token) {
        depth += t.text.starts_with('{') ? 1 : -1;
        continue;
      }
      if (depth != 0 || t.kind != word_token || !t.text.starts_with('/'))
        continue;
      auto found = wanted.find(without_trailing_spaces(t.text).substr(1));
      if (found != wanted.end()) {
        *found->second = here.offset + 1;
        wanted.erase(found);
      }
    }
  }

  // Whether the file defines `word` at most once ("/W {" or "/W /X"): a word that it defines
  // again may mean something else where the polygons stand than its first definition says.
  bool defined_once(const token& word) {
    if (literal_counts_.empty())
      count_literals();
    auto found = literal_counts_.find(word.text);
    return found == literal_counts_.end() || found->second <= 1;
  }
  bool all_defined_once(const std::vector<token>& words) {
    return std::ranges::all_of(words, [&](const token& w) { return defined_once(w); });
  }

  void count_literals() {
    const std::string_view text = list_.text();
    literal_counts_[""] = 0;
    for (std::size_t from = list_.front().offset; from < text.size();) {
      const std::size_t slash = list_.find("/", from);
      if (slash == text.npos)
        break;
      from = slash + 1;
      if (slash > 0 && std::string_view(" \n{}").find(text[slash - 1]) == std::string_view::npos)
        continue;
      std::size_t end = slash + 1;
      while (end < text.size() &&
             std::string_view(" \n\r{}").find(text[end]) == std::string_view::npos)
        ++end;
      std::size_t next = end;
      while (next < text.size() && (text[next] == ' ' || text[next] == '\n' || text[next] == '\r'))
        ++next;
      // As the definitions pass reads them: a name followed by a procedure or a literal name.
      if (next < text.size() && (text[next] == '{' || text[next] == '/'))
        ++literal_counts_[text.substr(slash + 1, end - slash - 1)];
    }
  }

  // The word, when the file defines it once, outside procedures; else PostScript's own operator.
  token standalone(const token& word) {
    auto found = top_level_.find(word.text);
    if (found != top_level_.end() && found->second > 0 && defined_once(word))
      return word;
    return word_token_of(native_of(word));
  }

  std::string_view native_of(const token& word) const {
    if (word.text == moveto_.text)
      return "moveto";
    if (word.text == lineto_.text)
      return "lineto";
    if (word.text == closepath_.text)
      return "closepath";
    return "fill";
  }

  // The out words of a form whose polygons do not use the moveto, lineto and closepath words, and
  // in `defined_before` the offset after which they are all defined.
  drawing_tokens standalone_out_words(std::vector<token> end_words, std::size_t& defined_before) {
    drawing_tokens out = out_words(std::move(end_words));
    out.moveto = standalone(moveto_);
    out.lineto = standalone(lineto_);
    out.end = standalone(closepath_);
    defined_before = 0;
    std::vector<const token*> words = {&out.moveto, &out.lineto, &out.end};
    for (const token& w : out.further_end_words)
      words.push_back(&w);
    for (const token* w : words) {
      auto found = top_level_.find(w->text);
      if (found != top_level_.end())
        defined_before = std::max(defined_before, found->second);
    }
    return out;
  }

  // A first end word that only closes the path is the closepath word's place already.
  drawing_tokens out_words(std::vector<token> end_words) {
    if (!end_words.empty()) {
      const word_meaning& m = meaning(end_words.front().text);
      if (m.known && m.words.size() == 1 && m.words[0] == "closepath")
        end_words.erase(end_words.begin());
    }
    drawing_tokens out;
    out.moveto = moveto_;
    out.lineto = lineto_;
    out.end = closepath_;
    out.further_end_words = std::move(end_words);
    return out;
  }

  void find_procedures() {
    for (std::string_view name : names_) {
      if (definitions_.at(name).alias.data())
        continue;
      if (std::optional<polygon_procedure> p = read_polygon_procedure(name, definitions_, list_))
        candidates_.push_back({name, std::move(*p), {}, std::nullopt});
    }
  }

  // Relative points are drawn with a word of the file's own for rlineto after one for moveto.
  bool relative_words_counted() const {
    return rlineto_.text != "rlineto" && moveto_.text != "moveto";
  }

  // One pass over the tokens for the end words of both the procedures and the relative points.
  // Every use of a procedure after at least its count of numbers is tallied with the words that
  // follow it up to the first that fills; uses whose words first spoil the fill count for none.
  // So is every use of the rlineto word, whatever stands before it.
  void count_end_words() {
    const bool relative = relative_words_counted();
    if (candidates_.empty() && !relative)
      return;
    std::unordered_map<std::string_view, candidate*> by_word;
    // The first bytes of the words looked for: most words of a page are none of them.
    std::array<bool, 256> first_bytes{};
    for (candidate& c : candidates_) {
      by_word.emplace(c.word, &c);
      first_bytes[static_cast<unsigned char>(c.word.front())] = true;
    }
    if (relative)
      first_bytes[static_cast<unsigned char>(rlineto_.text.front())] = true;
    std::size_t numbers_before = 0;
    token_cursor cursor(list_, list_.front());
    token t;
    while (cursor.next(t)) {
      const token_position at = cursor.position();
      list_.passed(at.offset);
      if (is_number(t)) {
        ++numbers_before;
        continue;
      }
      const std::size_t numbers = numbers_before;
      numbers_before = 0;
      if (t.kind != word_token || !first_bytes[static_cast<unsigned char>(t.text.front())])
        continue;
      const std::string_view text = without_trailing_spaces(t.text);
      if (relative && text == rlineto_.text) {
        if (std::optional<std::vector<std::string_view>> words = filling_words(at))
          ++relative_end_word_counts_[*words];
      }
      auto found = by_word.find(text);
      if (found == by_word.end() || numbers < found->second->procedure.n_operands)
        continue;
      candidate& c = *found->second;
      if (c.procedure.fills) {
        ++c.end_word_counts[{}];
      } else if (std::optional<std::vector<std::string_view>> words = filling_words(at)) {
        ++c.end_word_counts[*words];
      }
    }
    for (candidate& c : candidates_)
      c.best_end_words = most_frequent(c.end_word_counts);
  }

  std::optional<std::vector<std::string_view>> filling_words(token_position at) {
    std::vector<std::string_view> words;
    token t;
    while (words.size() < max_end_words && list_.next_token(at, t) && t.kind == word_token) {
      std::string_view text = without_trailing_spaces(t.text);
      const word_meaning& m = meaning(text);
      if (spoils_the_fill(m))
        return std::nullopt;
      words.push_back(text);
      if (fills(m))
        return words;
    }
    return std::nullopt;
  }

  const token_list& list_;
  const word_definitions& definitions_;
  std::vector<std::string_view> names_;  // the defined words, sorted
  std::unordered_map<std::string_view, word_meaning> meanings_;
  std::vector<candidate> candidates_;
  token moveto_;
  token lineto_;
  token closepath_;
  token fill_;
  token rlineto_;
  word_counts relative_end_word_counts_;  // the words that follow the rlineto word, as above
  // For the moveto, lineto, closepath and fill words of the file: one past the offset of their
  // first definition outside procedures, 0 when there is none.
  std::unordered_map<std::string_view, std::size_t> top_level_;
  std::unordered_map<std::string_view, std::size_t> literal_counts_;  // "/W" tokens by W
};

}  // namespace

polygon_forms learn_polygon_forms(const token_list& list) {
  return learn_polygon_forms(list, find_word_definitions(list));
}

polygon_forms learn_polygon_forms(const token_list& list, const word_definitions& definitions) {
  return form_learner(list, definitions).learn();
}

}  // namespace tilefuse
