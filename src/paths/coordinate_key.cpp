#include "paths/coordinate_key.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "tokens/string_utils.h"

namespace tilefuse {
namespace {

bool has_digit(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::optional<std::int32_t> rounded_key(double value) {
  const double scaled = value * 1000.0;
  const double rounded = scaled >= 0 ? std::trunc(scaled + 0.5) : std::trunc(scaled - 0.5);
  if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0))
    return std::nullopt;
  return static_cast<std::int32_t>(rounded);
}

std::optional<std::int32_t> coordinate_key(std::string_view token_text) {
  if (!has_digit(token_text))
    return std::nullopt;
  std::string_view field = without_trailing_spaces(token_text.substr(0, 8));
  const char* end = field.data() + field.size();
  double value = 0;
  // from_chars rounds the decimal text to the nearest double, as a correct reader must.
  auto [stop, error] = std::from_chars(field.data(), end, value, std::chars_format::fixed);
  if (error != std::errc() || stop != end)
    return std::nullopt;
  return rounded_key(value);
}

}  // namespace tilefuse
