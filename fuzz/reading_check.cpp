/*
 * Reads a text token by token with read_token and holds the quicker readers to that result: the
 * cursor, the searches, the line-end counts and the coordinate readers. The plain walk runs first,
 * and its list of steps is the reference for the checks after it. Everything is done once on the
 * text as given and once with null tokens condensed, then repeated on shortened copies. Checks
 * pass back a message, empty while all agree, and the first message found ends the run.
 */
#include "reading_check.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "paths/coordinate_key.h"
#include "paths/ps_point.h"
#include "tokens/token_cursor.h"
#include "tokens/token_list.h"

namespace tilefuse::fuzz {
namespace {

// A token with the position just behind it, so a walk can resume at step i from the `after` of
// step i - 1. The token's text points into its list, which must outlive the steps.
struct read_step {
  token t;
  token_position after;
};

std::string at_offset(const token_list& list, const token& t) {
  return " at offset " + std::to_string(t.text.data() - list.text().data());
}

// Compares where the token texts lie, not their bytes, so equal words at different places count as
// a fault. Both steps must therefore come from the same list.
std::string step_fault(const token_list& list, const read_step& got, const read_step& want) {
  const token& a = got.t;
  const token& b = want.t;
  if (a.kind != b.kind || a.text.data() != b.text.data() || a.text.size() != b.text.size())
    return "another token" + at_offset(list, b);
  if (a.leading_spaces != b.leading_spaces || a.line_ends != b.line_ends ||
      a.line_number != b.line_number)
    return "another layout or line number of the token" + at_offset(list, b);
  if (got.after.offset != want.after.offset || got.after.line_number != want.after.line_number)
    return "another successor of the token" + at_offset(list, b);
  return "";
}

// The cursor from the first token to the end, and for 64 tokens from the next few, the last
// few (where fewer than a window's bytes are left) and 16 spread between them: its windows fall
// elsewhere each time, and the check stays linear.
std::string cursor_fault(const token_list& list, const std::vector<read_step>& steps) {
  constexpr std::size_t walked = 64;
  token t;
  // With 160 steps the spread is 11: walks start at 0 to 7, at 11, 22 and so on to 143, and at 152
  // to 160. The start at 160 lies behind the last token, where the cursor must end at once.
  const std::size_t spread = 1 + steps.size() / 16;
  for (std::size_t first = 0; first <= steps.size(); ++first) {
    if (first >= 8 && first + 8 < steps.size() && first % spread != 0)
      continue;
    token_cursor cursor(list, first == 0 ? list.front() : steps[first - 1].after);
    const std::size_t last = first == 0 ? steps.size() : std::min(steps.size(), first + walked);
    for (std::size_t i = first; i < last; ++i) {
      if (!cursor.next(t))
        return "the cursor ends before the token" + at_offset(list, steps[i].t);
      if (std::string fault = step_fault(list, {t, cursor.position()}, steps[i]); !fault.empty())
        return "the cursor from token " + std::to_string(first) + " reads " + fault;
    }
    // A walk stopped by the 64-token limit has more to read, so the end is tested only when the
    // last step was reached.
    if (last == steps.size() && cursor.next(t))
      return "the cursor reads on past the last token";
  }
  return "";
}

std::vector<read_step> plain_steps(const token_list& list) {
  std::vector<read_step> steps;
  token t;
  // read_token moves `at` on before the body runs, so the position stored is the one after the
  // token.
  for (token_position at = list.front(); read_token(list.text(), list.condensed(), at, t);)
    steps.push_back({t, at});
  return steps;
}

std::string find_fault(const token_list& list, const std::vector<read_step>& steps) {
  const std::string_view text = list.text();
  std::vector<std::string_view> words = {"/", "stream", "endstream", "\r\n", "  "};
  for (const read_step& s : steps) {
    if (s.t.kind == word_token && s.t.text.size() > 1) {
      words.push_back(s.t.text);
      break;
    }
  }
  for (std::string_view word : words) {
    for (std::size_t from = 0;; ++from) {
      const std::size_t want = text.find(word, from);
      const std::size_t got = list.find(word, from);
      if (got != want) {
        return "find(\"" + std::string(word) + "\", " + std::to_string(from) + ") gives " +
               std::to_string(got) + ", not " + std::to_string(want);
      }
      if (want == std::string_view::npos)
        break;
      // The loop's increment then searches from one byte past the start of this hit, so
      // overlapping hits count: three spaces give "  " at 0 and at 1.
      from = want;
    }
  }
  std::vector<std::size_t> ends = {0, text.size()};
  // The stride keeps this to at most 8 offsets, so the pairs below stay few however long the text
  // is. With 20 steps it is 3, taking steps 0, 3, up to 18.
  for (std::size_t i = 0; i < steps.size(); i += 1 + steps.size() / 8)
    ends.push_back(steps[i].after.offset);
  for (std::size_t from : ends) {
    for (std::size_t to : ends) {
      if (from > to)
        continue;
      const auto want = std::count(text.begin() + static_cast<std::ptrdiff_t>(from),
                                   text.begin() + static_cast<std::ptrdiff_t>(to), '\n');
      if (list.count_line_ends(from, to) != want)
        return "count_line_ends(" + std::to_string(from) + ", " + std::to_string(to) + ") is not " +
               std::to_string(want);
    }
  }
  return "";
}

struct coordinate_read {
  bool usable = false;
  std::int32_t key = 0;
  std::uint32_t codes = 0;

  friend bool operator==(const coordinate_read&, const coordinate_read&) = default;
};

// Gets the key and the codes from two separate calls, as the reference for the readers that
// deliver both at once. Without a key all fields stay zero.
coordinate_read separate_reading(std::string_view text) {
  const std::optional<std::int32_t> key = coordinate_key(text);
  if (!key)
    return {};
  return {true, *key, to_coordinate_text(text).codes};
}

std::string coordinate_fault(const token_list& list, const std::vector<read_step>& steps) {
  const char* const text_end = list.text().data() + list.text().size();
  for (const read_step& s : steps) {
    if (s.t.kind != number_token && s.t.kind != word_token)
      continue;
    const coordinate_read want = separate_reading(s.t.text);
    coordinate_text text;
    coordinate_read got;
    // The key is compared even when the reader refuses, so a refusal must leave it at 0. The codes
    // are cleared instead, since `text` may still hold an earlier token's.
    got.usable = read_coordinate(s.t.text, got.key, text);
    got.codes = got.usable ? text.codes : 0;
    if (got != want)
      return "read_coordinate reads another coordinate" + at_offset(list, s.t);
    if (s.t.kind != number_token)
      continue;
    got = {};
    got.usable = read_number_coordinate(s.t.text, text_end, got.key, text);
    got.codes = got.usable ? text.codes : 0;
    if (got != want)
      return "read_number_coordinate reads another coordinate" + at_offset(list, s.t);
  }
  return "";
}

// The text cut at each of its last 72 lengths, so that it ends at every place of a window and of
// an 8-byte word, read from a token well before the cut: by the cursor and by the word-wide
// coordinate reading, which may read no byte past the cut.
std::string cut_fault(std::string_view text, const std::vector<read_step>& steps, bool condensed,
                      give_back_record& record) {
  constexpr std::size_t cuts = 72;
  constexpr std::size_t lead = 72;  // more than a window
  // A text of 100 bytes is cut at 28 to 99; the full length is left to reading_fault. An empty
  // text has no cuts.
  for (std::size_t cut = text.size() > cuts ? text.size() - cuts : 0; cut < text.size(); ++cut) {
    token_list list(
        std::make_unique<const held_text>(text.substr(0, cut), give_back_step_for(cut), record));
    if (condensed)
      list.condense_null_tokens();
    // Relies on the offsets rising from step to step. For a cut at 200, the walk starts after the
    // last token that ends at or before 128, or at the front if there is none.
    const auto before = std::partition_point(steps.begin(), steps.end(), [&](const read_step& s) {
      return s.after.offset + lead <= cut;
    });
    const token_position start = before == steps.begin() ? list.front() : before[-1].after;
    std::vector<read_step> tail;
    token t;
    // The tail is read afresh from the cut text, because a token that straddles the cut comes out
    // shorter than in `steps`.
    for (token_position at = start; read_token(list.text(), condensed, at, t);)
      tail.push_back({t, at});
    token_cursor cursor(list, start);
    for (const read_step& want : tail) {
      if (!cursor.next(t))
        return "cut at " + std::to_string(cut) + ": the cursor ends before the token" +
               at_offset(list, want.t);
      if (std::string fault = step_fault(list, {t, cursor.position()}, want); !fault.empty())
        return "cut at " + std::to_string(cut) + ": the cursor reads " + fault;
    }
    if (cursor.next(t))
      return "cut at " + std::to_string(cut) + ": the cursor reads on past the last token";
    if (std::string fault = coordinate_fault(list, tail); !condensed && !fault.empty())
      return "cut at " + std::to_string(cut) + ": " + fault;
  }
  return "";
}

}  // namespace

std::string reading_fault(std::string_view text, give_back_record& record) {
  for (const bool condensed : {false, true}) {
    token_list list(
        std::make_unique<const held_text>(text, give_back_step_for(text.size()), record));
    if (condensed)
      list.condense_null_tokens();
    const std::vector<read_step> steps = plain_steps(list);
    std::string fault = cursor_fault(list, steps);
    if (fault.empty() && !condensed)
      fault = coordinate_fault(list, steps);
    if (fault.empty() && !condensed)
      fault = find_fault(list, steps);
    if (fault.empty())
      fault = cut_fault(text, steps, condensed, record);
    // The record is shared by all lists made here, including those for the cuts, so its fault is
    // looked at after them and reported only if the readers agreed.
    if (fault.empty())
      fault = record.fault;
    if (!fault.empty())
      return (condensed ? "condensed: " : "") + fault;
  }
  return "";
}

}  // namespace tilefuse::fuzz
