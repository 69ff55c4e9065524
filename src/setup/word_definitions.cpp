#include "setup/word_definitions.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "tokens/string_utils.h"

namespace tilefuse {
namespace {

// W for a literal name "/W"; an absent text for any other token and for "/" alone.
std::string_view literal_name(const token& t) {
  if (t.kind != word_token || !t.text.starts_with('/'))
    return {};
  std::string_view name = without_trailing_spaces(t.text).substr(1);
  return name.empty() ? std::string_view() : name;
}

// The new entry for `name`, or null when the name is absent or already has a definition.
word_definition* first_definition(word_definitions& found, std::string_view name) {
  if (!name.data())
    return nullptr;
  auto [entry, inserted] = found.try_emplace(name);
  return inserted ? &entry->second : nullptr;
}

bool is_opening_brace(const token& t) {
  return t.kind == brace_token && t.text.starts_with('{');
}

// Reads the procedure whose "{" was just read, token by token up to the "}" that closes it (or
// the end of the list), and gives it to `procedure` when that is not null. The definitions
// inside it are found on the way. Returns the position after the procedure.
token_position read_procedure(const token_list& list, const counted_data& data, token_position at,
                              word_definition* procedure, word_definitions& found) {
  if (procedure)
    procedure->body_from = at;
  // One entry per brace not closed yet: the procedure it defines, or null. Entries of an
  // unordered_map stay where they are when it grows.
  std::vector<word_definition*> open{procedure};
  std::string_view name_before;  // the literal name just before this token, if any
  token t;
  for (token_position here = at; !open.empty() && list.next_token(at, t); here = at) {
    if (data.begins_stretch(t)) {
      at = data.after_stretch(t);
      name_before = {};
      continue;
    }
    std::string_view defined = name_before;
    name_before = literal_name(t);
    if (is_opening_brace(t)) {
      word_definition* inner = first_definition(found, defined);
      if (inner)
        inner->body_from = at;
      open.push_back(inner);
    } else if (t.kind == brace_token) {
      if (open.back()) {
        open.back()->body_to = here;
        open.back()->closed = true;
      }
      open.pop_back();
    } else if (name_before.data()) {
      if (word_definition* alias = first_definition(found, defined))
        alias->alias = name_before;
    }
  }
  return at;
}

// Whether the "/" at `offset` begins a token: a delimiter stands before it. A token position
// always follows a delimiter (or is the start of the text), so this holds at the list's front too.
bool begins_token(std::string_view text, std::size_t offset) {
  if (offset == 0)
    return true;
  const char before = text[offset - 1];
  return before == ' ' || before == '\n' || before == '{' || before == '}';
}

// Line numbers of positions met in increasing order, counted from the last one met.
class line_counter {
 public:
  explicit line_counter(const token_list& list) : list_(list), last_(list.front()) {}

  token_position position_at(std::size_t offset) {
    last_.line_number += static_cast<std::int32_t>(list_.count_line_ends(last_.offset, offset));
    last_.offset = offset;
    return last_;
  }

  void move_to(token_position at) { last_ = at; }

 private:
  const token_list& list_;
  token_position last_;
};

}  // namespace

// Outside procedures only literal names followed by a literal name or by "{" define anything,
// and every literal name begins with a "/" at the start of a token, so the text is searched for
// those and only they and their successors are read. A procedure is read whole, token by token,
// since its braces decide where it ends. Braces outside named procedures need no reading: an
// entry for them would only ever be null.
word_definitions find_word_definitions(const token_list& list) {
  return find_word_definitions(list, counted_data(list));
}

word_definitions find_word_definitions(const token_list& list, const counted_data& data) {
  word_definitions found;
  const std::string_view text = list.text();
  line_counter lines(list);
  std::size_t from = list.front().offset;
  while (from < text.size()) {
    const std::size_t slash = list.find("/", from);
    if (slash == std::string_view::npos)
      break;
    from = slash + 1;
    if (std::size_t end = data.end_of_stretch_holding(slash); end != std::string_view::npos) {
      from = end;
      continue;
    }
    if (!begins_token(text, slash))
      continue;
    token_position at = lines.position_at(slash);
    token name_token;
    token after;
    list.next_token(at, name_token);
    const std::string_view name = literal_name(name_token);
    if (!name.data() || !list.next_token(at, after) || data.begins_stretch(after))
      continue;
    if (is_opening_brace(after)) {
      at = read_procedure(list, data, at, first_definition(found, name), found);
      lines.move_to(at);
      from = at.offset;
    } else if (std::string_view alias = literal_name(after); alias.data()) {
      // The alias is itself a literal name, met next by the search.
      if (word_definition* definition = first_definition(found, name))
        definition->alias = alias;
    }
  }
  return found;
}

}  // namespace tilefuse
