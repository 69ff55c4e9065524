// Text helpers shared by the components: numbers in fixed-width fields, the number test.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tilefuse {

// The number rule: a plain decimal number, an optional "-", then digits with at most one "."
// (trailing spaces ignored). A lone "." and "-." count; "-", "+5", "1e5" and "1.2.3" do not.
// The token reader follows it block by block (tokens/token_text.h).
bool string_is_num(std::string_view text);

// `value` right-aligned in `width` columns; asterisks fill the field when it does not fit.
std::string right_aligned(std::int64_t value, int width);

// `value` in fixed point with `decimals` decimals, right-aligned in `width` columns, rounded as
// printf rounds the exact binary value; asterisks fill the field when it does not fit or the
// value is not a finite number.
std::string fixed_point(double value, int width, int decimals);

// `text` without the spaces at its end.
std::string_view without_trailing_spaces(std::string_view text);

}  // namespace tilefuse
