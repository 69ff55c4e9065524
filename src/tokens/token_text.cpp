#include "tokens/token_text.h"

#include <array>

namespace tilefuse {
namespace {

// The bytes that may end a text; a "\r" only when a "\n" follows.
constexpr std::array<bool, 256> make_delimiters() {
  std::array<bool, 256> d{};
  d[' '] = d['{'] = d['}'] = d['\n'] = d['\r'] = true;
  return d;
}
constexpr std::array<bool, 256> delimiters = make_delimiters();

}  // namespace

bool ends_text(const char* p, const char* end) {
  return delimiters[static_cast<unsigned char>(*p)] &&
         (*p != '\r' || (p + 1 < end && p[1] == '\n'));
}

const char* plain_text_end(const char* p, const char* end) {
  while (p < end && !ends_text(p, end))
    ++p;
  return p;
}

const char* plain_token_text_end(const char* p, const char* end, bool& is_number) {
  const char* d = plain_text_end(p, end);
  is_number = is_number_text(p, d);
  return d;
}

}  // namespace tilefuse
