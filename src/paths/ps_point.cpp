#include "paths/ps_point.h"

#include <algorithm>

namespace tilefuse {

static_assert(sizeof(void*) != 8 || sizeof(ps_point) == 40,
              "a point should stay at 40 bytes: files hold millions of them");

coordinate_text to_coordinate_text(std::string_view text) {
  coordinate_text field = blank_coordinate_text;
  std::copy_n(text.begin(), std::min(text.size(), field.size()), field.begin());
  return field;
}

std::string_view written_coordinate(const coordinate_text& text) {
  std::size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ')
    --n;
  return std::string_view(text.data(), n);
}

}  // namespace tilefuse
