/*
 * Reads decimal texts as an integer mantissa with a count of decimals, adds two of them at the
 * larger count, and writes the sum back as text. Mantissas read or summed here stay below 10^17 in
 * magnitude, which the overflow checks rely on; what would pass that gives nullopt, never a
 * rounded value.
 */
#include "paths/exact_decimal.h"

#include <algorithm>
#include <cstdlib>

namespace tilefuse {
namespace {

constexpr std::int64_t limit = 100'000'000'000'000'000;  // 10^17
constexpr std::int32_t max_digits = 17;

std::optional<std::int64_t> times_ten_to(std::int64_t value, std::int32_t power) {
  for (std::int32_t i = 0; i < power; ++i) {
    // Tested before multiplying, so the product stays below 10^17 and cannot overflow.
    if (std::llabs(value) >= limit / 10)
      return std::nullopt;
    value *= 10;
  }
  return value;
}

}  // namespace

std::optional<exact_decimal> read_exact_decimal(std::string_view text) {
  while (!text.empty() && text.back() == ' ')
    text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && text.front() == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  exact_decimal d;
  bool point = false;
  std::int32_t digits = 0;
  for (char c : text) {
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      // Leading and trailing zeros count too.
      if (++digits > max_digits)
        return std::nullopt;
      d.mantissa = d.mantissa * 10 + (c - '0');
      if (point)
        ++d.scale;
    } else {
      return std::nullopt;
    }
  }
  if (digits == 0)
    return std::nullopt;
  if (negative)
    d.mantissa = -d.mantissa;
  return d;
}

std::optional<exact_decimal> add_times(exact_decimal a, std::int64_t factor, exact_decimal b) {
  const std::int32_t scale = std::max(a.scale, b.scale);
  std::optional<std::int64_t> x = times_ten_to(a.mantissa, scale - a.scale);
  std::optional<std::int64_t> y = times_ten_to(b.mantissa, scale - b.scale);
  // Keeps factor * y below 10^17, so the sum below fits in 64 bits; the + 1 avoids dividing by
  // zero when y is 0.
  if (!x || !y || std::llabs(factor) >= limit / (std::llabs(*y) + 1))
    return std::nullopt;
  const std::int64_t sum = *x + factor * *y;
  if (std::llabs(sum) >= limit)
    return std::nullopt;
  return exact_decimal{sum, scale};
}

std::optional<std::string> decimal_text(exact_decimal d, std::size_t width) {
  const std::string digits = std::to_string(std::llabs(d.mantissa));
  const std::size_t decimals = static_cast<std::size_t>(d.scale);
  // At least one digit before the point: mantissa -5 with scale 3 pads to 4 digits, giving
  // "-0.005".
  const std::size_t padded = std::max(digits.size(), decimals + 1);
  std::string text;
  if (d.mantissa < 0)
    text.push_back('-');
  for (std::size_t i = 0; i < padded; ++i) {
    if (i == padded - decimals)
      text.push_back('.');
    const std::size_t from_end = padded - 1 - i;
    text.push_back(from_end < digits.size() ? digits[digits.size() - 1 - from_end] : '0');
  }
  // Without decimals the zeros belong to the integer and must stay.
  if (decimals > 0) {
    while (text.size() > width && text.back() == '0')
      text.pop_back();
    if (text.back() == '.')
      text.pop_back();
  }
  if (text.size() > width)
    return std::nullopt;
  return text;
}

}  // namespace tilefuse
