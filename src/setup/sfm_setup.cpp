#include "setup/sfm_setup.h"

#include <array>
#include <ostream>
#include <string>
#include <string_view>

#include "param/fatal.h"
#include "param/param.h"
#include "tokens/string_utils.h"

namespace tilefuse {
namespace {

constexpr std::size_t n_candidates = 100;
constexpr std::string_view name_stem = "/sfm";

// Every candidate name is a prefix of this one; it never moves, so the names may view it.
const std::string& longest_name() {
  static const std::string name = std::string(name_stem) + std::string(n_candidates - 1, 'x');
  return name;
}

token candidate_name(std::size_t n_x) {
  return token{std::string_view(longest_name()).substr(0, name_stem.size() + n_x), 0, 0, -1,
               word_token};
}

// The number of "x" after "/sfm" when the word is one of the candidate names.
std::optional<std::size_t> candidate_index(const token& t) {
  std::string_view text = without_trailing_spaces(t.text);
  if (t.kind != word_token || !text.starts_with(name_stem) || text.size() > longest_name().size() ||
      text != longest_name().substr(0, text.size()))
    return std::nullopt;
  return text.size() - name_stem.size();
}

// Whether the tokens from `at` on are the definition chain, kinds and texts alike.
bool definition_follows(const token_list& list, token_position at,
                        const std::vector<token>& chain) {
  token t;
  for (const token& word : chain) {
    if (!list.next_token(at, t) || tok_neq_tok(t, word))
      return false;
  }
  return true;
}

struct occurrence {
  token_position at;
  bool native;
};

// The occurrences of each candidate name in list order, up to and including its first foreign
// one. Whether an occurrence is native does not depend on which name is tried, and no candidate
// name can stand inside a definition, so one pass gives every attempt exactly the occurrences
// that a walk over the list for that name alone would meet before it gave up.
using occurrences = std::array<std::vector<occurrence>, n_candidates>;

occurrences find_occurrences(const token_list& list, const std::vector<token>& chain) {
  occurrences found;
  std::array<bool, n_candidates> foreign_seen{};
  token_position at = list.front();
  token t;
  for (token_position here = at; list.next_token(at, t); here = at) {
    list.passed(here.offset);
    std::optional<std::size_t> k = candidate_index(t);
    if (!k || foreign_seen[*k])
      continue;
    bool native = definition_follows(list, at, chain);
    found[*k].push_back({here, native});
    foreign_seen[*k] = !native;
  }
  return found;
}

void report(const token& name, bool native, std::ostream& console) {
  console << "sfm macro " << name.text << " detected ... " << (native ? "native" : "foreign") << nl;
}

// Whether the name is free of foreign uses; sets `native_found` and the locator as it goes.
bool is_safe(const token& name, const std::vector<occurrence>& uses, bool verbose,
             bool& native_found, std::optional<token_position>& locator, std::ostream& console) {
  native_found = false;
  locator.reset();
  for (const occurrence& use : uses) {
    if (!locator)
      locator = use.at;
    if (verbose)
      report(name, use.native, console);
    if (!use.native) {
      locator.reset();
      return false;
    }
    native_found = true;
  }
  return true;
}

}  // namespace

const std::vector<token>& sfm_definition_chain() {
  static const std::vector<token> chain =
      tokenize(" {closepath gsave 0 setlinewidth stroke grestore fill} bind def", -1);
  return chain;
}

sfm_result sfm_setup(const token_list& list, bool verbose, std::ostream& console) {
  return sfm_setup(list, sfm_definition_chain(), verbose, console);
}

sfm_result sfm_setup(const token_list& list, const std::vector<token>& chain, bool verbose,
                     std::ostream& console, std::size_t first_candidate) {
  console << "Attempting to set stroke/fill macro" << nl;
  const occurrences found = find_occurrences(list, chain);
  sfm_result result;
  bool native_found = false;
  for (std::size_t k = first_candidate; k < n_candidates; ++k) {
    token name = candidate_name(k);
    if (!is_safe(name, found[k], verbose, native_found, result.sfm_start_locator, console))
      continue;
    result.candidate = k;
    result.sfm_macro.push_back(name);
    result.sfm_macro.insert(result.sfm_macro.end(), chain.begin(), chain.end());
    console << "Safe sfm macro is " << name.text
            << (native_found ? " (already defined in file)" : "") << nl;
    return result;
  }
  throw fatal_error(
      "tilefuse: fatal error --- unable to determine a safe sfm command.\n"
      "Last attempt was : " +
      longest_name() + "\n");
}

}  // namespace tilefuse
