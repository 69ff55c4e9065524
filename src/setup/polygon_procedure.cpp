/*
 * Runs a procedure of the file symbolically: each stack entry is a sum of the procedure's unknown
 * operands times whole factors, plus a constant. Tokens come from a stack of frames, one per
 * definition being run; numbers are pushed, and words either open another frame or act as
 * operators. Operators take in operands when the stack is too shallow, and path operators record
 * points instead of drawing. The first step that does not fit the model ends the run without a
 * result, so a failed step need not restore the state it changed.
 */
#include "setup/polygon_procedure.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>

#include "setup/frame_effect.h"
#include "setup/word_expansion.h"
#include "tokens/string_utils.h"

namespace tilefuse {
namespace {

// Factors beyond this are no coordinate any plotting program writes.
constexpr std::int64_t max_factor = 1000;

// A stack entry: operand factors by the order the operands were taken in (0: the topmost).
struct value {
  std::array<std::int64_t, max_procedure_operands> factors{};
  std::int64_t constant = 0;

  // Operands that cancel out leave a constant: after "dup sub" every factor is 0, so the entry
  // counts as the number 0.
  bool is_constant() const {
    for (std::int64_t f : factors) {
      if (f != 0)
        return false;
    }
    return true;
  }
};

// The whole text must parse: "0.5" gives none because parsing stops at the point. So does a number
// beyond max_factor either way.
std::optional<std::int64_t> whole_number(std::string_view text) {
  std::int64_t n = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (error != std::errc() || end != text.data() + text.size() || std::llabs(n) > max_factor)
    return std::nullopt;
  return n;
}

// Adds b, multiplied by `times`, to a. Checking the bounds after each addition keeps the 64-bit
// sums far from overflow and lets in_file_order narrow the factors to 32 bits. On false, a may be
// half changed, so the caller must give up the run.
bool add_into(value& a, const value& b, std::int64_t times) {
  for (std::size_t i = 0; i < a.factors.size(); ++i) {
    a.factors[i] += times * b.factors[i];
    if (std::llabs(a.factors[i]) > max_factor)
      return false;
  }
  a.constant += times * b.constant;
  return std::llabs(a.constant) <= max_factor * max_factor;
}

bool scale(value& a, std::int64_t by) {
  value zero;
  value copy = a;
  a = zero;
  return add_into(a, copy, by);
}

class interpreter {
 public:
  interpreter(const word_definitions& definitions, const token_list& list)
      : definitions_(definitions), list_(list) {}

  std::optional<polygon_procedure> run(std::string_view word) {
    if (!call(word))
      return std::nullopt;
    while (!frames_.empty()) {
      // Reading moves top.at on, so a caller resumes after the word it called once that word's
      // frame is popped. take() may push a frame and reallocate the vector, so top must not be
      // used after it.
      frame& top = frames_.back();
      token t;
      if (!(top.at < top.to) || !list_.next_token(top.at, t)) {
        frames_.pop_back();
        continue;
      }
      if (!take(t))
        return std::nullopt;
    }
    if (!stack_.empty() || points_.size() < 3)
      return std::nullopt;
    return result();
  }

 private:
  struct frame {
    token_position at;
    token_position to;
  };

  bool take(const token& t) {
    if (filled_)
      return false;  // nothing may follow the fill
    if (is_number(t)) {
      std::optional<std::int64_t> n = whole_number(without_trailing_spaces(t.text));
      if (!n)
        return false;
      value v;
      v.constant = *n;
      stack_.push_back(v);
      return true;
    }
    if (t.kind != word_token)
      return false;
    for (std::string_view piece : word_pieces(without_trailing_spaces(t.text))) {
      if (!operate(piece))
        return false;
    }
    return true;
  }

  // A word the file defines runs its definition; the others are operators.
  bool call(std::string_view word) {
    // Follows a chain of aliases, which may end in an operator: with "/L /lineto load def", L runs
    // lineto. At depth 0 an undefined word fails, so a run can't start from a bare operator. The
    // limit ends aliases that go round in a circle.
    for (std::size_t depth = 0; depth <= max_definition_depth; ++depth) {
      auto found = definitions_.find(word);
      if (found == definitions_.end())
        return depth > 0 && operate_builtin(word);
      const word_definition& d = found->second;
      if (!d.alias.data()) {
        // A frame stays until the bodies it calls are done, so "/A { B } def /B { A } def" reaches
        // the depth limit and fails instead of looping.
        if (!d.closed || frames_.size() >= max_definition_depth)
          return false;
        frames_.push_back({d.body_from, d.body_to});
        return true;
      }
      word = d.alias;
    }
    return false;
  }

  bool operate(std::string_view word) {
    // The file's definitions go first, since a file may give an operator's name a meaning of its
    // own.
    if (definitions_.contains(word))
      return call(word);
    return operate_builtin(word);
  }

  bool operate_builtin(std::string_view word) {
    // In these returns the comma expressions and single "=" are deliberate: the action or flag
    // takes effect only when the check before it holds, and the whole then gives true.
    if (word == "exch")
      return reach(2) && (std::swap(stack_[stack_.size() - 1], stack_[stack_.size() - 2]), true);
    if (word == "dup")
      return reach(1) && (stack_.push_back(stack_.back()), true);
    if (word == "pop")
      return reach(1) && (stack_.pop_back(), true);
    if (word == "copy")
      return copy();
    if (word == "index")
      return index();
    if (word == "roll")
      return roll();
    if (word == "neg")
      return reach(1) && scale(stack_.back(), -1);
    if (word == "add" || word == "sub")
      return add(word == "add" ? 1 : -1);
    if (word == "mul")
      return mul();
    if (word == "newpath")
      return points_.empty() && (starts_afresh_ = true);
    if (word == "moveto")
      return points_.empty() && point(false);
    if (word == "lineto" || word == "rlineto")
      return !points_.empty() && !closed_ && point(word == "rlineto");
    if (word == "closepath")
      return !points_.empty() && !closed_ && (closed_ = true);
    if (word == "fill")
      return !points_.empty() && (filled_ = true);
    return false;
  }

  // Makes the stack at least `depth` deep, taking further operands from below.
  bool reach(std::size_t depth) {
    // A new operand goes to the bottom, because it lay beneath everything already taken. On an
    // empty stack, exch takes operand 0 and then puts operand 1 under it.
    while (stack_.size() < depth) {
      if (n_operands_ == max_procedure_operands)
        return false;
      value operand;
      operand.factors[n_operands_++] = 1;
      stack_.insert(stack_.begin(), operand);
    }
    return true;
  }

  std::optional<std::int64_t> pop_count() {
    // The count must be known without the operands' values, so an entry that depends on one fails,
    // as does an operand taken in here from an empty stack.
    if (!reach(1) || !stack_.back().is_constant() || stack_.back().constant < 0 ||
        stack_.back().constant > static_cast<std::int64_t>(max_procedure_operands))
      return std::nullopt;
    std::int64_t n = stack_.back().constant;
    stack_.pop_back();
    return n;
  }

  bool copy() {
    std::optional<std::int64_t> n = pop_count();
    if (!n || !reach(static_cast<std::size_t>(*n)))
      return false;
    const std::size_t from = stack_.size() - static_cast<std::size_t>(*n);
    for (std::size_t i = 0; i < static_cast<std::size_t>(*n); ++i)
      stack_.push_back(stack_[from + i]);
    return true;
  }

  bool index() {
    std::optional<std::int64_t> n = pop_count();
    if (!n || !reach(static_cast<std::size_t>(*n) + 1))
      return false;
    stack_.push_back(stack_[stack_.size() - 1 - static_cast<std::size_t>(*n)]);
    return true;
  }

  bool roll() {
    if (!reach(1) || !stack_.back().is_constant())
      return false;
    const std::int64_t j = stack_.back().constant;
    stack_.pop_back();
    std::optional<std::int64_t> n = pop_count();
    // A count of 0 is refused before it can divide below.
    if (!n || *n == 0 || !reach(static_cast<std::size_t>(*n)))
      return false;
    // Brings j into 0..n-1, also when negative. For "3 -1 roll" the shift is (-1 + 3) % 3 = 2, so
    // the last two entries move to the front and a b c becomes b c a.
    const std::int64_t shift = ((j % *n) + *n) % *n;
    auto first = stack_.end() - *n;
    std::rotate(first, stack_.end() - shift, stack_.end());
    return true;
  }

  bool add(std::int64_t sign) {
    if (!reach(2))
      return false;
    value b = stack_.back();
    stack_.pop_back();
    return add_into(stack_.back(), b, sign);
  }

  bool mul() {
    if (!reach(2))
      return false;
    value b = stack_.back();
    stack_.pop_back();
    value& a = stack_.back();
    if (b.is_constant())
      return scale(a, b.constant);
    // The product of two entries that both depend on operands is no longer a sum of operands with
    // fixed factors, so one side must be constant.
    if (!a.is_constant())
      return false;
    std::int64_t by = a.constant;
    a = b;
    return scale(a, by);
  }

  bool point(bool relative) {
    if (!reach(2))
      return false;
    value y = stack_.back();
    stack_.pop_back();
    value x = stack_.back();
    stack_.pop_back();
    // An rlineto point is stored as absolute, by adding the current point: from (a0,a1), an offset
    // of (a2,0) gives (a0+a2,a1).
    if (relative && (!add_into(x, current_x_, 1) || !add_into(y, current_y_, 1)))
      return false;
    current_x_ = x;
    current_y_ = y;
    points_.push_back({x, y});
    return true;
  }

  operand_sum in_file_order(const value& v) const {
    operand_sum sum;
    sum.factors.resize(n_operands_);
    // Operands were numbered from the top of the stack down, while callers count from the first
    // number written. Of 4 operands, the one taken last (3) becomes operand 0. This needs the
    // final n_operands_, so it waits until the run is over.
    for (std::size_t taken = 0; taken < n_operands_; ++taken)
      sum.factors[n_operands_ - 1 - taken] = static_cast<std::int32_t>(v.factors[taken]);
    sum.constant = v.constant;
    return sum;
  }

  polygon_procedure result() const {
    polygon_procedure p;
    p.n_operands = n_operands_;
    p.fills = filled_;
    p.starts_afresh = starts_afresh_;
    for (const auto& [x, y] : points_)
      p.points.push_back({in_file_order(x), in_file_order(y)});
    return p;
  }

  // Held by reference, so both must outlive the interpreter.
  const word_definitions& definitions_;
  const token_list& list_;
  std::vector<frame> frames_;
  std::vector<value> stack_;
  std::vector<std::pair<value, value>> points_;
  value current_x_;
  value current_y_;
  std::size_t n_operands_ = 0;
  bool closed_ = false;
  bool filled_ = false;
  bool starts_afresh_ = false;
};

}  // namespace

std::optional<polygon_procedure> read_polygon_procedure(std::string_view word,
                                                        const word_definitions& definitions,
                                                        const token_list& list) {
  return interpreter(definitions, list).run(without_trailing_spaces(word));
}

}  // namespace tilefuse
