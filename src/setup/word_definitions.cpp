#include "setup/word_definitions.h"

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

}  // namespace

word_definitions find_word_definitions(const token_list& list) {
  word_definitions found;
  // One entry per brace not closed yet: the procedure it defines, or null. Entries of an
  // unordered_map stay where they are when it grows.
  std::vector<word_definition*> open;
  std::string_view name_before;  // the literal name just before this token, if any
  token_position at = list.front();
  token t;
  for (token_position here = at; list.next_token(at, t); here = at) {
    std::string_view defined = name_before;
    name_before = literal_name(t);
    if (t.kind == brace_token && t.text.starts_with('{')) {
      word_definition* procedure = first_definition(found, defined);
      if (procedure)
        procedure->body_from = at;
      open.push_back(procedure);
    } else if (t.kind == brace_token) {
      if (open.empty())
        continue;  // a stray closing brace closes nothing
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
  return found;
}

}  // namespace tilefuse
