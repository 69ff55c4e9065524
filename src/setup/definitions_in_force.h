// The definitions in force at a place of the page: what a word means there, for files that
// redefine words while they draw ("/FO {P}!" around a polygon, "{r g b C} FS" before a colour).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "tokens/token_list.h"

namespace tilefuse {

// The operators a bound procedure holds in place of names: name, operator.
using bound_operators = std::vector<std::pair<std::string_view, std::string_view>>;

// What a word stands for: a procedure (its tokens between the braces), an operator (the name of
// one PostScript itself defines), or a value of some other kind.
struct word_value {
  enum kind_type : std::int32_t { procedure, operator_name, dictionary, other };
  kind_type kind = other;
  std::string_view op;  // for an operator
  token_position from;  // for a procedure: its first token
  token_position to;    // and its closing brace
  std::shared_ptr<const bound_operators> bound;
  std::size_t dictionary_id = 0;  // for a dictionary "N dict" made
};

// What the words after a polygon's points do, as a trial found it.
struct end_effect {
  // The operators run, with the numbers they take: two polygons whose words give the same
  // effect are filled alike.
  std::vector<std::string_view> operations;
  bool filled = false;  // the path was filled and then cleared
};

// A small interpreter that follows only what defines words: "/W {...} def" and the like, with
// bind, load, exch, dup and pop, the file's procedures run as they are called, "N dict begin"
// ... "end" and save ... restore. Anything else that might define a word it cannot follow
// (store, put, a definition under a name it cannot tell, a procedure that defines passed to
// an operator that runs it) makes it lose track, and from there on no word has a meaning. It
// also follows whether the current path is empty.
class definitions_in_force {
 public:
  explicit definitions_in_force(const token_list& list);

  // Runs the token at `at` (a procedure's braces with all they hold) and moves `at` past it.
  void run_token(token_position& at);

  bool lost_track() const { return lost_; }
  bool path_empty() const { return path_empty_; }

  // The meaning of `word` here; none when the interpreter lost track. A word that nothing
  // defines is the operator of its name.
  std::optional<word_value> meaning(std::string_view word) const;
  // In a procedure bound with `bound`.
  std::optional<word_value> meaning(std::string_view word, const bound_operators* bound) const;

  // A trial runs a polygon's words on definitions kept apart, which end_trial drops: the
  // statements before the points ("/W {...}!": each must leave the stack empty), then, once the
  // path is drawn, the words after them until the path is filled and cleared. Only definitions,
  // closepath, gsave, grestore, colour operators on numbers, fill and newpath may run in the
  // words after the points.
  // Definitions made in a trial stay for the next polygons of the trial, as they would in the
  // file, until end_trial; start_polygon begins each polygon.
  void begin_trial();
  void start_polygon();
  bool trial_statement(token_position& at);
  void mark_points_drawn();
  // Runs the procedure's tokens [from, to) after the points, as the procedure holds them.
  bool trial_words_of(token_position from, token_position to,
                      const std::shared_ptr<const bound_operators>& bound);
  // Runs the token at `at` after the points; false when it may not run there.
  bool trial_token(token_position& at);
  const end_effect& trial_effect() const { return effect_; }
  // The fills and eofills run since the polygon began.
  int trial_fills() const { return fills_; }
  // Whether the polygon's words left the stack as they found it.
  bool trial_stack_empty() const { return stack_.empty() && !stack_unknown_below_; }
  void end_trial();

 private:
  struct item {
    enum kind_type : std::int32_t { number, name, value, unknown };
    kind_type kind = unknown;
    std::string_view text;  // a number's text, a literal name without its "/"
    word_value v;           // for a value
  };
  struct frame {
    token_position at;
    token_position to;
    std::shared_ptr<const bound_operators> bound;
  };
  using layer = std::unordered_map<std::string_view, word_value>;

  void run_until(std::size_t depth);
  void run_one(const token& t, const frame* in);
  bool ran_outlining_fill(const token& t, const frame& in);
  void run_word(std::string_view w, const bound_operators* bound);
  void run_operator(std::string_view op);
  bool run_definition_operator(std::string_view op);
  void track_path(std::string_view op);
  bool run_trial_operator(std::string_view op);
  void call(const word_value& v);
  item pop();  // a name popped is loose: it may be defined where the interpreter cannot see
  item pop_quietly();
  void lose_track();
  void forget_stack();
  bool may_define(const word_value& v, int depth) const;
  word_value procedure_at(token_position& at, const frame* in);
  std::shared_ptr<const bound_operators> bind(const word_value& v) const;

  const token_list& list_;
  layer& top() { return dictionaries_[layers_.back()]; }

  std::vector<layer> dictionaries_;  // every dictionary made, the one in use at the start first
  std::vector<std::size_t> layers_;  // the dictionary stack
  std::vector<std::pair<std::vector<layer>, std::vector<std::size_t>>> saved_;  // by save
  std::vector<item> stack_;
  bool stack_unknown_below_ = false;  // items below the stack's known ones may exist
  std::vector<frame> frames_;
  std::vector<bool> path_empty_saved_;  // by gsave
  bool path_empty_ = true;
  bool lost_ = false;
  std::unordered_set<std::string_view> loose_names_;
  // During a trial.
  bool in_trial_ = false;
  bool trial_failed_ = false;
  bool points_drawn_ = false;
  bool filled_once_ = false;
  int fills_ = 0;
  std::vector<char> trial_path_;  // for each saved state: whether it holds the polygon
  end_effect effect_;
  std::vector<item> stack_before_trial_;
  bool unknown_below_before_trial_ = false;
};

}  // namespace tilefuse
