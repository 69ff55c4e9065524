#include "setup/counted_data.h"

#include <algorithm>
#include <string_view>

#include "tokens/token_text.h"

namespace tilefuse {
namespace {

constexpr std::string_view stream_word = "stream";
constexpr std::string_view end_word = "endstream";

bool is_delimiter(char c) {
  return c == ' ' || c == '\n' || c == '{' || c == '}';
}

// Whether a token's text ends at `at`: at the end, or before a delimiter or a line end.
bool text_ends_at(std::string_view text, std::size_t at) {
  return at == text.size() || ends_text(text.data() + at, text.data() + text.size());
}

// Where the text that ends at or after `at` begins: after the delimiter before it, or `from`.
std::size_t text_start(std::string_view text, std::size_t from, std::size_t at) {
  while (at > from && !is_delimiter(text[at - 1]))
    --at;
  return at;
}

// Whether the token before the one whose text begins at `at` ends with ">>".
bool follows_dictionary(std::string_view text, std::size_t from, std::size_t at) {
  if (at > from && (text[at - 1] == '{' || text[at - 1] == '}'))
    return false;
  while (at > from) {
    const char c = text[at - 1];
    const bool line_end = c == '\n' || (c == '\r' && text[at] == '\n');
    if (c != ' ' && !line_end)
      break;
    --at;
  }
  return at >= from + 2 && text.substr(at - 2, 2) == ">>";
}

// Searches with string_view::find, which looks for the word's first byte with memchr: in a
// drawing that byte is rare, so the search runs at memchr's pace.
class finder {
 public:
  finder(const token_list& list, std::string_view word) : list_(list), word_(word) {}

  // The first place from `at` on where the word ends a token's text, or npos.
  std::size_t next(std::string_view text, std::size_t at) const {
    while (at < text.size()) {
      at = list_.find(word_, at);
      if (at == std::string_view::npos)
        return at;
      if (text_ends_at(text, at + word_.size()))
        return at;
      ++at;
    }
    return std::string_view::npos;
  }

 private:
  const token_list& list_;
  std::string_view word_;
};

}  // namespace

counted_data::counted_data(const token_list& list) : list_(list) {
  const std::string_view text = list.text();
  const std::size_t from = list.front().offset;
  const finder streams(list, stream_word);
  const finder ends(list, end_word);
  for (std::size_t at = streams.next(text, from); at != std::string_view::npos;
       at = streams.next(text, at)) {
    const std::size_t first = text_start(text, from, at);
    const bool begins = first == at ? follows_dictionary(text, from, first)
                                    : at - first >= 2 && text.substr(at - 2, 2) == ">>";
    if (!begins) {
      at += stream_word.size();
      continue;
    }
    const std::size_t end = ends.next(text, at + stream_word.size());
    if (end == std::string_view::npos) {
      stretches_.push_back({first, std::string_view::npos, text.size()});
      break;
    }
    stretches_.push_back({first, text_start(text, from, end), end + end_word.size()});
    at = end + end_word.size();
  }
}

const counted_data::stretch* counted_data::find(const token& t) const {
  const std::size_t offset = static_cast<std::size_t>(t.text.data() - list_.text().data());
  auto found = std::lower_bound(stretches_.begin(), stretches_.end(), offset,
                                [](const stretch& s, std::size_t o) { return s.first < o; });
  return found != stretches_.end() && found->first == offset ? &*found : nullptr;
}

std::size_t counted_data::end_of_stretch_holding(std::size_t offset) const {
  if (stretches_.empty())
    return std::string_view::npos;
  auto after = std::upper_bound(stretches_.begin(), stretches_.end(), offset,
                                [](std::size_t o, const stretch& s) { return o < s.first; });
  if (after == stretches_.begin() || offset >= std::prev(after)->end)
    return std::string_view::npos;
  return std::prev(after)->end;
}

token_position counted_data::after_stretch(const token& t) const {
  const std::string_view text = list_.text();
  const stretch& s = *find(t);
  if (s.last == std::string_view::npos)
    return {text.size(), t.line_number};
  const auto lines = std::count(text.begin() + static_cast<std::ptrdiff_t>(s.first),
                                text.begin() + static_cast<std::ptrdiff_t>(s.last), '\n');
  token_position at{s.last, t.line_number + static_cast<std::int32_t>(lines)};
  token last;
  list_.next_token(at, last);
  return at;
}

}  // namespace tilefuse
