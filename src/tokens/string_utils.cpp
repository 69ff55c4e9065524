/*
 * Tests whether a text is a plain number and sets numbers into fixed-width fields, both formatters
 * ending in `fit`.
 */
#include "tokens/string_utils.h"

#include <cmath>
#include <cstdio>

namespace tilefuse {
namespace {

std::string fit(const std::string& text, int width) {
  if (static_cast<int>(text.size()) > width)
    return std::string(static_cast<std::size_t>(width), '*');
  return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
}

}  // namespace

bool string_is_num(std::string_view text) {
  if (!text.empty() && text.back() == ' ')
    text = without_trailing_spaces(text);
  std::size_t i = !text.empty() && text[0] == '-' ? 1 : 0;
  // Rejects the empty text and a lone "-"; a lone "." goes on and passes, since no digit is asked
  // for.
  if (i == text.size())
    return false;
  bool point_seen = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    // The cast makes one comparison enough: '/' gives -1, which becomes 255, and ':' gives 10.
    if (static_cast<unsigned char>(c - '0') < 10)
      continue;
    if (c != '.' || point_seen)
      return false;
    point_seen = true;
  }
  return true;
}

std::string right_aligned(std::int64_t value, int width) {
  return fit(std::to_string(value), width);
}

std::string fixed_point(double value, int width, int decimals) {
  if (!std::isfinite(value))
    return std::string(static_cast<std::size_t>(width), '*');
  // The largest double has 309 digits before the point, so with sign, point and closing null there
  // is room for 200 decimals.
  char text[512];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return fit(text, width);
}

std::string_view without_trailing_spaces(std::string_view text) {
  while (!text.empty() && text.back() == ' ')
    text.remove_suffix(1);
  return text;
}

}  // namespace tilefuse
