// The integer key of a coordinate: its value times 1000, rounded.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "paths/ps_point.h"

namespace tilefuse {

// A coordinate value times 1000 (in double), rounded half away from zero; none when the result
// lies outside the signed 32-bit range.
std::optional<std::int32_t> rounded_key(double value);

// The key of a coordinate token: the value of its first 8 characters (the part kept for output)
// in double precision, times 1000, rounded half away from zero. None when the coordinate is
// unusable: the token has no digit at all ("." and "-." are number tokens too), its 8-character
// field does not read wholly as a decimal number, or the key falls outside the signed 32-bit
// range. A key is never truncated to fit.
std::optional<std::int32_t> coordinate_key(std::string_view token_text);

// The same for the reader of every coordinate: false when the coordinate is unusable, else true
// with the key in `key`. A flag and a plain integer come back in registers where an optional
// can come back through memory, written in two parts and read in one, which stalls.
bool coordinate_key(std::string_view token_text, std::int32_t& key);

// Both readings of a coordinate at once, for the reader of every point: false when it is
// unusable, else true with `key` as coordinate_key gives it and `text` as to_coordinate_text
// gives it. A plain decimal of at most 8 characters and 3 decimals, the common case, is read in
// one pass over its characters.
bool read_coordinate(std::string_view token_text, std::int32_t& key, coordinate_text& text);

// The same for the text of a number token (digits and at most one point, after an optional minus
// sign: string_is_num without trailing spaces) whose bytes may be read up to `readable_end`,
// beyond the text: where 8 bytes can be read, a plain decimal of at most 8 characters and 3
// decimals is read as one word, without a branch on its characters.
bool read_number_coordinate(std::string_view number_text, const char* readable_end,
                            std::int32_t& key, coordinate_text& text);

}  // namespace tilefuse
