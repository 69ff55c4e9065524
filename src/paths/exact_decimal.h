// Sums of decimal coordinates, exact: the texts are read as scaled integers, never as floating
// point, so that points that coincide in the figure come out with the same text and key.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tilefuse {

// mantissa / 10^scale.
struct exact_decimal {
  std::int64_t mantissa = 0;
  std::int32_t scale = 0;
};

// A plain decimal ("-" and digits with at most one "."; trailing blanks ignored) of at most 17
// digits; none otherwise.
std::optional<exact_decimal> read_exact_decimal(std::string_view text);

// a + factor * b; none when the result would not fit.
std::optional<exact_decimal> add_times(exact_decimal a, std::int64_t factor, exact_decimal b);

// The decimal with `scale` decimals ("-0" written "0"); when that is longer than `width`
// characters, trailing zero decimals are dropped (and the "." with them) until it fits. None when
// it never does.
std::optional<std::string> decimal_text(exact_decimal d, std::size_t width);

}  // namespace tilefuse
