/*
 * Follows PostScript code token by token, far enough to say what a word means at a given point.
 * Tokens push items on an operand stack, words are looked up through dictionary layers, and called
 * procedures become frames that run_until works off. Where it cannot follow, it blanks items or
 * loses track, which nothing here undoes, and meaning then has no answer. A trial runs a polygon's
 * words on its own stack and layer: begin_trial, statements, mark_points_drawn, the end words,
 * then end_trial to put the earlier stack and layers back; start_polygon resets it for another
 * polygon.
 */
#include "setup/definitions_in_force.h"

#include <algorithm>
#include <array>

#include "setup/colour_fill_macro.h"
#include "tokens/string_utils.h"

namespace tilefuse {
namespace {

// The most procedures called inside each other, and the most tokens of a statement.
constexpr std::size_t max_call_depth = 32;
// Bounds may_define's recursion, so a procedure that calls itself ends the scan with the answer
// "may define".
constexpr int max_procedure_scan_depth = 8;
constexpr int max_statement_tokens = 6;

bool one_of(std::string_view w, std::initializer_list<std::string_view> words) {
  return std::ranges::find(words, w) != words.end();
}

// Operators that may change a definition in ways the interpreter does not follow.
bool defines_otherwise(std::string_view op) {
  // currentfile: the data it reads may not be run as tokens.
  return one_of(op, {"def", "store", "put", "undef", "begin", "end", "restore", "save", "exec",
                     "cvx", "cvn", "run", "token", "setglobal", "copy", "currentfile"});
}

// Operators that run procedures given to them.
bool runs_procedures(std::string_view op) {
  // None of these is carried out. Outside a trial, run_operator uses the list to decide whether
  // procedures waiting on the stack have to be searched for definitions.
  return one_of(op, {"if",
                     "ifelse",
                     "repeat",
                     "for",
                     "forall",
                     "loop",
                     "stopped",
                     "kshow",
                     "cshow",
                     "pathforall",
                     "resourceforall",
                     "filenameforall",
                     "exec",
                     "image",
                     "colorimage",
                     "imagemask",
                     "makepattern",
                     "settransfer",
                     "setcolortransfer",
                     "setblackgeneration",
                     "setundercolorremoval",
                     "execform",
                     "setscreen"});
}

// Operators that leave the current path as it is.
bool keeps_path(std::string_view op) {
  // An operator missing from this list and from clears_path is taken to leave a path behind, so an
  // omission makes path_empty_ false and not wrongly true.
  return one_of(op, {"setrgbcolor",
                     "setgray",
                     "setcmykcolor",
                     "sethsbcolor",
                     "setlinewidth",
                     "setlinecap",
                     "setlinejoin",
                     "setmiterlimit",
                     "setdash",
                     "setflat",
                     "translate",
                     "scale",
                     "rotate",
                     "concat",
                     "setmatrix",
                     "currentmatrix",
                     "matrix",
                     "add",
                     "sub",
                     "mul",
                     "div",
                     "idiv",
                     "mod",
                     "neg",
                     "abs",
                     "clip",
                     "eoclip",
                     "clipsave",
                     "cliprestore",
                     "findfont",
                     "scalefont",
                     "setfont",
                     "selectfont",
                     "showpage",
                     "languagelevel",
                     "eq",
                     "ne",
                     "gt",
                     "lt",
                     "not"});
}

bool clears_path(std::string_view op) {
  return one_of(op, {"newpath", "fill", "eofill", "stroke"});
}

// Numbers each colour operator takes.
int colour_operands(std::string_view op) {
  if (op == "setgray")
    return 1;
  if (op == "setrgbcolor" || op == "sethsbcolor")
    return 3;
  return op == "setcmykcolor" ? 4 : 0;
}

// True for "//name" as well; run_one tells the two apart.
bool is_literal(const token& t) {
  return t.kind == word_token && t.text.starts_with('/');
}

bool is_opening(const token& t) {
  return t.kind == brace_token && t.text.starts_with('{');
}

}  // namespace

// Starts with one empty dictionary and one layer that refers to it by index. The "end" operator
// refuses to remove this last layer.
definitions_in_force::definitions_in_force(const token_list& list)
    : list_(list), dictionaries_(1), layers_(1, 0) {}

std::optional<word_value> definitions_in_force::meaning(std::string_view word) const {
  return meaning(word, nullptr);
}

std::optional<word_value> definitions_in_force::meaning(std::string_view word,
                                                        const bound_operators* bound) const {
  if (lost_)
    return std::nullopt;
  // Names replaced by bind win over later definitions, so they are looked up before the layers,
  // which are then searched from the newest down.
  if (bound) {
    for (const auto& [name, op] : *bound) {
      if (name == word)
        return word_value{word_value::operator_name, op, {}, {}, nullptr};
    }
  }
  for (auto l = layers_.rbegin(); l != layers_.rend(); ++l) {
    const layer& d = dictionaries_[*l];
    auto found = d.find(word);
    if (found != d.end())
      return found->second;
  }
  // A word that no layer defines is taken for the operator of the same name, whether or not
  // PostScript has one. The result keeps a view of the caller's text.
  return word_value{word_value::operator_name, word, {}, {}, nullptr};
}

void definitions_in_force::lose_track() {
  lost_ = true;
  trial_failed_ = true;
  // Without frames, run_until stops at once. A caller that holds a frame across a call that may
  // end up here must check that one is left.
  frames_.clear();
}

// Names dropped here are remembered, because a later def whose key is unknown may be defining one
// of them.
void definitions_in_force::forget_stack() {
  for (const item& i : stack_) {
    if (i.kind == item::name)
      loose_names_.insert(i.text);
  }
  stack_.clear();
  stack_unknown_below_ = true;
}

definitions_in_force::item definitions_in_force::pop() {
  item i = pop_quietly();
  if (i.kind == item::name)
    loose_names_.insert(i.text);
  return i;
}

definitions_in_force::item definitions_in_force::pop_quietly() {
  if (stack_.empty()) {
    // In a trial the stack starts empty, so taking more than the trial pushed would use operands
    // of the code before it, and the result could not be relied on.
    if (in_trial_ && !stack_unknown_below_)
      trial_failed_ = true;
    return item{};
  }
  item i = std::move(stack_.back());
  stack_.pop_back();
  return i;
}

// The procedure whose tokens follow an opening brace at `at`; `at` moves past its closing one.
word_value definitions_in_force::procedure_at(token_position& at, const frame* in) {
  word_value v;
  v.kind = word_value::procedure;
  v.from = at;
  // A procedure written inside a bound one takes over its bound names.
  v.bound = in ? in->bound : nullptr;
  std::int64_t depth = 1;
  token t;
  // Holds the position in front of the token being read, so that v.to stops short of the closing
  // brace. In "{a {b} c}" the depth goes 1, 2, 1, 0, and the body runs from a through c.
  token_position before = at;
  while (list_.next_token(at, t)) {
    if (t.kind == brace_token) {
      depth += t.text.starts_with('{') ? 1 : -1;
      if (depth == 0) {
        v.to = before;
        return v;
      }
    }
    before = at;
  }
  lose_track();  // the list ends inside it
  v.to = at;
  return v;
}

void definitions_in_force::run_token(token_position& at) {
  token t;
  // The token is read before lost_ is tested, so the caller's position moves on even after track
  // is lost.
  if (!list_.next_token(at, t) || lost_)
    return;
  if (is_opening(t)) {
    item i;
    i.kind = item::value;
    i.v = procedure_at(at, nullptr);
    stack_.push_back(std::move(i));
    return;
  }
  run_one(t, nullptr);
  run_until(0);
}

void definitions_in_force::run_until(std::size_t depth) {
  token t;
  while (frames_.size() > depth && !lost_ && !(in_trial_ && trial_failed_)) {
    if (!(frames_.back().at < frames_.back().to) || !list_.next_token(frames_.back().at, t)) {
      frames_.pop_back();
      continue;
    }
    // A copy, because run_one may push a frame or clear them all, which would leave a reference
    // dangling. The stored frame already stands behind t, so a called procedure returns to the
    // right place.
    const frame in = frames_.back();
    if (in_trial_ && ran_outlining_fill(t, in))
      continue;
    if (is_opening(t)) {
      token_position at = in.at;
      item i;
      i.kind = item::value;
      i.v = procedure_at(at, &in);
      stack_.push_back(std::move(i));
      // procedure_at clears the frames when the list ends inside the braces.
      if (!frames_.empty())
        frames_.back().at = at;
      continue;
    }
    run_one(t, &in);
  }
}

// The program's outlining fill ("gsave fill grestore gsave 0 setlinewidth [] 0 setdash stroke
// grestore newpath"), where its words mean PostScript's own, runs as the fill it outlines and
// the newpath after it: a file repaired with the outline is read as it was before.
bool definitions_in_force::ran_outlining_fill(const token& t, const frame& in) {
  // The word before the match is already consumed, hence subspan(1) below. Run word by word, the
  // outline would fail the trial at setlinewidth, which run_trial_operator does not accept.
  if (t.kind != word_token || without_trailing_spaces(t.text) != "gsave")
    return false;
  auto means_itself = [&](const token& w) {
    const std::string_view text = without_trailing_spaces(w.text);
    if (w.kind != word_token || text == "[")
      return true;
    const std::optional<word_value> m = meaning(text, in.bound.get());
    return m && m->kind == word_value::operator_name && m->op == text;
  };
  for (std::string_view fill : {"fill", "eofill"}) {
    token_position at = in.at;
    token next;
    bool matched = means_itself(t);
    for (const token& w : outlining_fill(fill).subspan(1)) {
      if (!matched)
        break;
      // Testing against in.to keeps the match inside the running procedure, and means_itself
      // rejects a word that the file has redefined.
      matched =
          at < in.to && list_.next_token(at, next) && !tok_neq_tok(next, w) && means_itself(w);
    }
    if (!matched)
      continue;
    frames_.back().at = at;
    run_operator(fill);
    run_operator("newpath");
    return true;
  }
  return false;
}

void definitions_in_force::run_one(const token& t, const frame* in) {
  const std::string_view text = without_trailing_spaces(t.text);
  if (t.kind == number_token) {
    stack_.push_back({item::number, text, {}});
    return;
  }
  // The callers take opening braces themselves, so a brace that arrives here is a closing one.
  if (t.kind == brace_token) {
    lose_track();  // a closing brace with none open
    return;
  }
  if (t.kind != word_token)
    return;
  if (is_literal(t)) {
    // "//name" is replaced by its value while being read, which is not modelled here.
    if (text.starts_with("//"))
      lose_track();
    else
      stack_.push_back({item::name, text.substr(1), {}});
    return;
  }
  if (text.starts_with('(') || (text.starts_with('<') && text != "<<") || text == "[" ||
      text == "<<") {
    stack_.push_back({item::unknown, text, {}});
    return;
  }
  run_word(text, in ? in->bound.get() : nullptr);
}

void definitions_in_force::run_word(std::string_view w, const bound_operators* bound) {
  std::optional<word_value> v = meaning(w, bound);
  if (!v)
    return;
  if (v->kind == word_value::procedure) {
    call(*v);
  } else if (v->kind == word_value::operator_name) {
    // Runs the operator the word stands for, which may have another name: after "/F /eofill load
    // def", F runs eofill.
    run_operator(v->op);
  } else if (v->kind == word_value::dictionary) {
    item d;
    d.kind = item::value;
    d.v = *v;
    stack_.push_back(std::move(d));
  } else {
    stack_.push_back({item::unknown, w, {}});
  }
}

void definitions_in_force::call(const word_value& v) {
  // Calls are kept as frames, not as recursion in C++. A procedure that calls itself without end
  // is stopped when 32 frames are open.
  if (frames_.size() >= max_call_depth) {
    lose_track();
    return;
  }
  frames_.push_back({v.from, v.to, v.bound});
}

// Whether running the procedure may define a word, as far as its tokens tell.
bool definitions_in_force::may_define(const word_value& v, int depth) const {
  if (v.kind != word_value::procedure)
    return false;
  if (depth > max_procedure_scan_depth)
    return true;
  token_position at = v.from;
  token t;
  // Brace tokens are skipped but the words between them are not, so a def inside a nested
  // procedure is found too.
  while (at < v.to && list_.next_token(at, t)) {
    if (t.kind != word_token || is_literal(t))
      continue;
    std::optional<word_value> m = meaning(without_trailing_spaces(t.text), v.bound.get());
    if (!m)
      return true;
    if (m->kind == word_value::operator_name && defines_otherwise(m->op))
      return true;
    if (m->kind == word_value::procedure && may_define(*m, depth + 1))
      return true;
  }
  return false;
}

// The operators that replace names in the procedure when it is bound: those whose meaning is an
// operator of another name.
std::shared_ptr<const bound_operators> definitions_in_force::bind(const word_value& v) const {
  // Works on a copy of the earlier replacements, which other values may share, and does not
  // overwrite them. With F an alias of eofill, binding {F} records F as eofill, and redefining F
  // later does not change that procedure.
  auto bound = std::make_shared<bound_operators>(v.bound ? *v.bound : bound_operators{});
  token_position at = v.from;
  token t;
  while (at < v.to && list_.next_token(at, t)) {
    if (t.kind != word_token || is_literal(t))
      continue;
    const std::string_view name = without_trailing_spaces(t.text);
    std::optional<word_value> m = meaning(name, v.bound.get());
    if (m && m->kind == word_value::operator_name && m->op != name &&
        std::ranges::none_of(*bound, [&](const auto& b) { return b.first == name; }))
      bound->emplace_back(name, m->op);
  }
  return bound;
}

void definitions_in_force::run_operator(std::string_view op) {
  if (in_trial_) {
    if (!run_trial_operator(op))
      trial_failed_ = true;
    return;
  }
  if (run_definition_operator(op))
    return;
  if (runs_procedures(op)) {
    // The operator may run such a procedure any number of times or not at all. If that could
    // change a definition, no single state is right afterwards; if not, forgetting the stack below
    // is enough.
    for (const item& i : stack_) {
      if (i.kind == item::value && may_define(i.v, 0)) {
        lose_track();
        return;
      }
    }
  }
  track_path(op);
  // Arithmetic keeps what lies beneath its operands: "/x 1 2 add def" still finds the key x.
  // Forgetting the stack would turn the key into an unknown one and blank all loose names.
  if (one_of(op, {"add", "sub", "mul", "div", "idiv", "mod"})) {
    pop();
    pop();
    stack_.push_back({});
  } else if (one_of(op, {"neg", "abs", "cvi", "cvr", "round", "floor", "ceiling", "truncate"})) {
    pop();
    stack_.push_back({});
  } else {
    forget_stack();
  }
}

// def, bind, load, exch, dup, pop, dict, begin, end, save, restore and exec; the other
// operators that may define make the interpreter lose track. False for the rest.
bool definitions_in_force::run_definition_operator(std::string_view op) {
  if (op == "def") {
    item v = pop();
    // Popped quietly, since this name is being defined now and is not lost from sight.
    item key = pop_quietly();
    if (key.kind == item::name) {
      top()[key.text] = v.kind == item::value ? v.v : word_value{};
    } else if (key.kind == item::unknown) {
      // A name pushed before and lost from sight since may be the one defined.
      for (std::string_view name : loose_names_)
        top()[name] = word_value{};
    } else {
      lose_track();
    }
    return true;
  }
  if (op == "bind") {
    if (!stack_.empty() && stack_.back().kind == item::value &&
        stack_.back().v.kind == word_value::procedure)
      stack_.back().v.bound = bind(stack_.back().v);
    return true;
  }
  if (op == "load") {
    item key = pop_quietly();
    item v;
    // An operator can be loaded as well as a procedure, and the def that follows then makes an
    // alias of it.
    std::optional<word_value> m =
        key.kind == item::name ? meaning(key.text) : std::optional<word_value>();
    if (m) {
      v.kind = item::value;
      v.v = *m;
    }
    stack_.push_back(std::move(v));
    return true;
  }
  if (op == "exch") {
    item b = pop_quietly();
    item a = pop_quietly();
    stack_.push_back(std::move(b));
    stack_.push_back(std::move(a));
    return true;
  }
  if (op == "dup") {
    item a = pop_quietly();
    stack_.push_back(a);
    stack_.push_back(std::move(a));
    return true;
  }
  if (op == "pop") {
    pop();
    return true;
  }
  // A trial may not reach the operators below. Dictionaries and layers therefore keep their number
  // until end_trial, which removes the last of each.
  if (in_trial_)
    return false;
  if (op == "dict") {
    pop();
    item d;
    d.kind = item::value;
    d.v.kind = word_value::dictionary;
    // Dictionaries are known by their index, so values can be copied freely and still mean the
    // same one.
    d.v.dictionary_id = dictionaries_.size();
    dictionaries_.emplace_back();
    stack_.push_back(std::move(d));
    return true;
  }
  if (op == "begin") {
    item d = pop();
    if (d.kind == item::value && d.v.kind == word_value::dictionary)
      layers_.push_back(d.v.dictionary_id);
    else
      lose_track();
    return true;
  }
  if (op == "end") {
    if (layers_.size() > 1)
      layers_.pop_back();
    else
      lose_track();
    return true;
  }
  if (op == "save") {
    // Copies the dictionaries' contents as well as the layers, so that restore can undo
    // definitions made in between.
    saved_.emplace_back(dictionaries_, layers_);
    stack_.push_back({});
    return true;
  }
  if (op == "restore") {
    pop();
    if (saved_.empty()) {
      lose_track();
    } else {
      // Dictionaries made since stay, emptied: what they held is forgotten with the rest.
      const std::size_t made = dictionaries_.size();
      dictionaries_ = std::move(saved_.back().first);
      // Indexes handed out since the save stay in range this way.
      dictionaries_.resize(made);
      layers_ = std::move(saved_.back().second);
      saved_.pop_back();
    }
    path_empty_ = false;
    return true;
  }
  if (op == "exec") {
    // The call only pushes a frame; the run_until loop that is active or follows does the running.
    item i = pop();
    if (i.kind == item::value && i.v.kind == word_value::procedure)
      call(i.v);
    else
      lose_track();
    return true;
  }
  if (op == "copy") {
    if (pop().kind == item::number)
      forget_stack();  // copies stack entries, not a dictionary
    else
      lose_track();
    return true;
  }
  if (defines_otherwise(op)) {
    lose_track();
    return true;
  }
  return false;
}

// path_empty_ is true when the path is known to be empty; false also covers not knowing, as after
// a grestore without a saved state.
void definitions_in_force::track_path(std::string_view op) {
  if (op == "gsave") {
    path_empty_saved_.push_back(path_empty_);
  } else if (op == "grestore") {
    path_empty_ = !path_empty_saved_.empty() && path_empty_saved_.back();
    if (!path_empty_saved_.empty())
      path_empty_saved_.pop_back();
  } else if (clears_path(op)) {
    path_empty_ = true;
  } else if (!keeps_path(op)) {
    path_empty_ = false;
  }
}

// After the points: closepath, gsave, grestore, colours, fill and newpath, as the end of a
// filled polygon does them. trial_path_ says for each saved state whether it holds the polygon.
bool definitions_in_force::run_trial_operator(std::string_view op) {
  if (run_definition_operator(op))
    return true;
  // Before the points are drawn, stack and definition operators are accepted and other operators
  // fail the trial.
  if (!points_drawn_)
    return false;
  // Not used after the push_back or pop_back below, either of which can leave it dangling.
  char& holds = trial_path_.back();
  if (op == "closepath") {
    if (!holds || effect_.filled)
      return false;
  } else if (op == "gsave") {
    trial_path_.push_back(holds);
  } else if (op == "grestore") {
    if (trial_path_.size() < 2)
      return false;
    trial_path_.pop_back();
  } else if (op == "fill" || op == "eofill") {
    if (!holds)
      return false;
    holds = 0;
    filled_once_ = true;
    ++fills_;
  } else if (op == "newpath") {
    if (!filled_once_)
      return false;  // the polygon is thrown away
    holds = 0;
  } else if (const int n = colour_operands(op); n > 0) {
    // Operands come off the stack last first but are recorded as written: "1 0 0 setrgbcolor" adds
    // 1, 0, 0 and then the operator. A computed operand is not a number item and fails the trial.
    std::array<item, 4> numbers;
    for (int i = n - 1; i >= 0; --i) {
      numbers[static_cast<std::size_t>(i)] = pop();
      if (numbers[static_cast<std::size_t>(i)].kind != item::number)
        return false;
    }
    for (int i = 0; i < n; ++i)
      effect_.operations.push_back(numbers[static_cast<std::size_t>(i)].text);
  } else {
    return false;
  }
  effect_.operations.push_back(op);
  // Done when something was filled, no saved state is open and the path is gone. For "gsave fill
  // grestore newpath" the states go 1, then 1 1, 1 0, 1 and 0, so the effect is complete at
  // newpath, not at fill.
  effect_.filled = filled_once_ && trial_path_.size() == 1 && !trial_path_.back();
  return true;
}

void definitions_in_force::begin_trial() {
  stack_before_trial_ = std::move(stack_);
  unknown_below_before_trial_ = stack_unknown_below_;
  stack_.clear();
  stack_unknown_below_ = false;
  // The index is taken before the dictionary is added, so it names the new one. Definitions made
  // in the trial are seen first and vanish with this layer.
  layers_.push_back(dictionaries_.size());
  dictionaries_.emplace_back();
  in_trial_ = true;
  start_polygon();
}

// Leaves the trial's dictionary alone, so words defined for an earlier polygon of the same trial
// still hold.
void definitions_in_force::start_polygon() {
  frames_.clear();
  stack_.clear();
  trial_failed_ = false;
  points_drawn_ = false;
  filled_once_ = false;
  fills_ = 0;
  trial_path_.assign(1, 0);
  effect_ = end_effect{};
}

void definitions_in_force::end_trial() {
  frames_.clear();
  stack_ = std::move(stack_before_trial_);
  stack_unknown_below_ = unknown_below_before_trial_;
  layers_.pop_back();
  dictionaries_.pop_back();
  in_trial_ = false;
}

// A statement ends at the first token other than a literal that leaves the stack empty. "/f {fill}
// def" pushes a name, pushes the procedure as one token, and def takes both: three of the six
// allowed. The position moves only on success, so the caller can try something else from the same
// place.
bool definitions_in_force::trial_statement(token_position& at) {
  if (lost_ || trial_failed_)
    return false;
  token_position here = at;
  token t;
  for (int n = 0; n < max_statement_tokens && list_.next_token(here, t); ++n) {
    if (is_opening(t)) {
      item i;
      i.kind = item::value;
      i.v = procedure_at(here, nullptr);
      stack_.push_back(std::move(i));
      continue;
    }
    if (t.kind == number_token)
      return false;
    run_one(t, nullptr);
    run_until(0);
    if (trial_failed_)
      return false;
    if (stack_.empty() && !is_literal(t)) {
      at = here;
      return true;
    }
  }
  return false;
}

void definitions_in_force::mark_points_drawn() {
  points_drawn_ = true;
  // One state, holding the polygon; from here the path and colour operators are accepted.
  trial_path_.assign(1, 1);
}

bool definitions_in_force::trial_words_of(token_position from, token_position to,
                                          const std::shared_ptr<const bound_operators>& bound) {
  if (lost_ || trial_failed_)
    return false;
  // Runs the range as the body of a procedure, so that its words see the given bound names.
  call(word_value{word_value::procedure, {}, from, to, bound});
  run_until(0);
  return !trial_failed_;
}

// Unlike trial_statement, this moves the position even when it fails, and may leave items on the
// stack for the next token.
bool definitions_in_force::trial_token(token_position& at) {
  if (lost_ || trial_failed_)
    return false;
  token t;
  if (!list_.next_token(at, t))
    return false;
  if (is_opening(t)) {
    item i;
    i.kind = item::value;
    i.v = procedure_at(at, nullptr);
    stack_.push_back(std::move(i));
    return !trial_failed_;
  }
  if (t.kind == number_token)
    return false;
  run_one(t, nullptr);
  run_until(0);
  return !trial_failed_;
}

}  // namespace tilefuse
