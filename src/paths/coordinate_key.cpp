#include "paths/coordinate_key.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "tokens/string_utils.h"

namespace tilefuse {
namespace {

bool has_digit(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Every power of ten up to 10^15 is exact in double, as is every integer below 10^15.
constexpr std::size_t max_plain_length = 15;
constexpr std::array<double, max_plain_length + 1> powers_of_ten = {
    1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// Reads the digits from `p` on into `digits`; returns where they stop.
const char* read_digits(const char* p, const char* end, std::int64_t& digits) {
  for (; p < end && static_cast<unsigned char>(*p - '0') < 10; ++p)
    digits = digits * 10 + (*p - '0');
  return p;
}

// The value of a plain decimal field ("-", digits, at most one "."), or none for any other field
// and for one longer than 15 characters, which the general reader takes. The digits make an exact
// integer and the power of ten is exact, so their quotient, rounded once by the division, is the
// double nearest the decimal value: the one a correct reader gives.
std::optional<double> plain_decimal_value(std::string_view field) {
  if (field.size() > max_plain_length)
    return std::nullopt;
  const char* const end = field.data() + field.size();
  const bool negative = field.starts_with('-');
  const char* const integer = field.data() + (negative ? 1 : 0);
  std::int64_t digits = 0;
  const char* p = read_digits(integer, end, digits);
  const std::ptrdiff_t integer_digits = p - integer;
  if (p < end && *p == '.')
    ++p;
  const char* const fraction = p;
  p = read_digits(fraction, end, digits);
  const std::ptrdiff_t decimals = p - fraction;
  if (p != end || integer_digits + decimals == 0)
    return std::nullopt;
  const double value = static_cast<double>(digits) / powers_of_ten[decimals];
  return negative ? -value : value;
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
  std::string_view field = without_trailing_spaces(token_text.substr(0, 8));
  // A plain field holds a digit, so the token does.
  if (std::optional<double> value = plain_decimal_value(field))
    return rounded_key(*value);
  if (!has_digit(token_text))
    return std::nullopt;
  const char* end = field.data() + field.size();
  double value = 0;
  // from_chars rounds the decimal text to the nearest double, as a correct reader must.
  auto [stop, error] = std::from_chars(field.data(), end, value, std::chars_format::fixed);
  if (error != std::errc() || stop != end)
    return std::nullopt;
  return rounded_key(value);
}

}  // namespace tilefuse
