#include "paths/coordinate_key.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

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

// A plain decimal field ("-", digits, at most one "."), no longer than 15 characters, as its
// digits read as one integer and the number of them after the point.
struct plain_decimal {
  std::int64_t digits = 0;
  std::ptrdiff_t decimals = 0;
  bool negative = false;
};

// None for any other field and for one longer than 15 characters, which the general reader
// takes.
std::optional<plain_decimal> read_plain_decimal(std::string_view field) {
  if (field.size() > max_plain_length)
    return std::nullopt;
  plain_decimal plain;
  const char* const end = field.data() + field.size();
  plain.negative = field.starts_with('-');
  const char* const integer = field.data() + (plain.negative ? 1 : 0);
  const char* p = read_digits(integer, end, plain.digits);
  const std::ptrdiff_t integer_digits = p - integer;
  if (p < end && *p == '.')
    ++p;
  const char* const fraction = p;
  p = read_digits(fraction, end, plain.digits);
  plain.decimals = p - fraction;
  if (p != end || integer_digits + plain.decimals == 0)
    return std::nullopt;
  return plain;
}

// The digits make an exact integer and the power of ten is exact, so their quotient, rounded
// once by the division, is the double nearest the decimal value: the one a correct reader gives.
double value_of(const plain_decimal& plain) {
  const double value =
      static_cast<double>(plain.digits) / powers_of_ten[static_cast<std::size_t>(plain.decimals)];
  return plain.negative ? -value : value;
}

constexpr std::array<std::int64_t, 5> integer_powers_of_ten = {1, 10, 100, 1000, 10000};

// The key of a plain field in integers, where that is the key the double reading gives. The
// double reading is off from the exact value times 1000 by a relative error of a few 2^-53 (below
// 10^-8 on every key of a field of 8 characters), while an exact value that is not a half lies
// at least 10^-4 from one (a field has at most 7 decimals): both round the same way. At an exact
// half the double reading may fall on either side, so none is given there and it decides.
std::optional<std::int64_t> integer_key(const plain_decimal& plain) {
  std::int64_t key = 0;
  if (plain.decimals <= 3) {
    key = plain.digits * integer_powers_of_ten[static_cast<std::size_t>(3 - plain.decimals)];
  } else if (plain.decimals - 3 < std::ssize(integer_powers_of_ten)) {
    const std::int64_t unit = integer_powers_of_ten[static_cast<std::size_t>(plain.decimals - 3)];
    const std::int64_t rest = 2 * (plain.digits % unit);
    if (rest == unit)
      return std::nullopt;
    key = plain.digits / unit + (rest > unit ? 1 : 0);
  } else {
    return std::nullopt;
  }
  return plain.negative ? -key : key;
}

}  // namespace

std::optional<std::int32_t> rounded_key(double value) {
  const double scaled = value * 1000.0;
  const double rounded = scaled >= 0 ? std::trunc(scaled + 0.5) : std::trunc(scaled - 0.5);
  if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0))
    return std::nullopt;
  return static_cast<std::int32_t>(rounded);
}

bool coordinate_key(std::string_view token_text, std::int32_t& key) {
  std::string_view field = without_trailing_spaces(token_text.substr(0, 8));
  // A plain field holds a digit, so the token does.
  std::optional<std::int32_t> general;
  if (std::optional<plain_decimal> plain = read_plain_decimal(field)) {
    if (std::optional<std::int64_t> exact = integer_key(*plain)) {
      if (*exact < std::numeric_limits<std::int32_t>::min() ||
          *exact > std::numeric_limits<std::int32_t>::max())
        return false;
      key = static_cast<std::int32_t>(*exact);
      return true;
    }
    general = rounded_key(value_of(*plain));
  } else if (has_digit(token_text)) {
    const char* end = field.data() + field.size();
    double value = 0;
    // from_chars rounds the decimal text to the nearest double, as a correct reader must.
    auto [stop, error] = std::from_chars(field.data(), end, value, std::chars_format::fixed);
    if (error == std::errc() && stop == end)
      general = rounded_key(value);
  }
  if (!general)
    return false;
  key = *general;
  return true;
}

namespace {

// The two readings one after the other, for every coordinate the single pass does not take.
bool read_coordinate_twice(std::string_view token_text, std::int32_t& key, coordinate_text& text) {
  if (!coordinate_key(token_text, key))
    return false;
  text = to_coordinate_text(token_text);
  return true;
}

// The key of a plain decimal of at most 3 decimals, given its digits as one integer: false where
// it does not fit in 32 bits.
bool plain_key(std::int64_t digits, std::size_t decimals, bool negative, std::int32_t& key) {
  std::int64_t exact = digits * integer_powers_of_ten[3 - decimals];
  if (negative)
    exact = -exact;
  if (exact < std::numeric_limits<std::int32_t>::min() ||
      exact > std::numeric_limits<std::int32_t>::max())
    return false;
  key = static_cast<std::int32_t>(exact);
  return true;
}

}  // namespace

bool read_coordinate(std::string_view token_text, std::int32_t& key, coordinate_text& text) {
  const std::size_t n = token_text.size();
  if (n == 0 || n > 8)
    return read_coordinate_twice(token_text, key, text);
  // The codes are those of to_coordinate_text: a digit d is d + 1, "." 11 and "-" 12.
  const char* const p = token_text.data();
  const bool negative = p[0] == '-';
  std::uint32_t codes = negative ? 12 : 0;
  std::int64_t digits = 0;
  std::size_t point = n;  // none
  for (std::size_t i = negative ? 1 : 0; i < n; ++i) {
    const auto d = static_cast<std::uint32_t>(static_cast<unsigned char>(p[i]) - '0');
    if (d < 10) {
      digits = digits * 10 + d;
      codes |= (d + 1) << (4 * i);
    } else if (p[i] == '.' && point == n) {
      point = i;
      codes |= 11u << (4 * i);
    } else {
      return read_coordinate_twice(token_text, key, text);
    }
  }
  const std::size_t decimals = point == n ? 0 : n - 1 - point;
  const std::size_t numerals = n - (negative ? 1 : 0) - (point == n ? 0 : 1);
  if (numerals == 0 || decimals > 3)
    return read_coordinate_twice(token_text, key, text);
  if (!plain_key(digits, decimals, negative, key))
    return false;
  text.codes = codes;
  return true;
}

namespace {

constexpr std::uint64_t bytes_of(std::uint8_t b) {
  return 0x0101010101010101ull * b;
}

// The bytes of `word` below `mask` as they are, the ones above it moved down by one byte: the
// byte at the lowest bit of `mask`'s complement is dropped.
constexpr std::uint64_t without_byte(std::uint64_t word, std::uint64_t below) {
  return (word & below) | ((word >> 8) & ~below);
}

// Up to 8 digit values (0 to 9), one a byte, the first the most significant, in the lowest bytes
// of `digits` (count of them in `n`), as one integer.
std::uint32_t digits_value(std::uint64_t digits, unsigned n) {
  std::uint64_t v = digits << (8 * (8 - n));  // leading zeros in front
  v = (v * 10) + (v >> 8);
  v = (((v & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
       (((v >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >>
      32;
  return static_cast<std::uint32_t>(v);
}

// The low nibble of each of the 8 bytes of `codes`, byte i to bits 4i.
std::uint32_t packed_nibbles(std::uint64_t codes) {
  codes = (codes | (codes >> 4)) & 0x00FF00FF00FF00FFull;
  codes = (codes | (codes >> 8)) & 0x0000FFFF0000FFFFull;
  codes = (codes | (codes >> 16)) & 0x00000000FFFFFFFFull;
  return static_cast<std::uint32_t>(codes);
}

}  // namespace

bool read_number_coordinate(std::string_view number_text, const char* readable_end,
                            std::int32_t& key, coordinate_text& text) {
  const std::size_t n = number_text.size();
  if constexpr (std::endian::native != std::endian::little)
    return read_coordinate(number_text, key, text);
  if (n == 0 || n > 8 || readable_end - number_text.data() < 8)
    return read_coordinate(number_text, key, text);
  std::uint64_t word;
  std::memcpy(&word, number_text.data(), 8);
  const std::uint64_t text_bytes = n == 8 ? ~0ull : (1ull << (8 * n)) - 1;
  word &= text_bytes;
  // The common case, a positive number of 3 decimals: its digits without the point are the key,
  // and no key of 7 digits leaves 32 bits.
  if (n >= 5 && number_text[n - 4] == '.' && number_text[0] != '-') {
    const unsigned point = static_cast<unsigned>(n) - 4;
    const std::uint64_t point_byte = 0xFFull << (8 * point);
    const std::uint64_t digit_bytes = text_bytes & ~point_byte;
    const std::uint64_t values =
        ((word | bytes_of(0x80)) - bytes_of('0')) & bytes_of(0x0F) & digit_bytes;
    key = static_cast<std::int32_t>(digits_value(without_byte(values, (1ull << (8 * point)) - 1),
                                                 static_cast<unsigned>(n) - 1));
    text.codes =
        packed_nibbles(((values + bytes_of(1)) & digit_bytes) | (point_byte & bytes_of(11)));
    return true;
  }
  // A number's text is digits, at most one point, and a minus sign only in front. The lowest
  // byte flagged as a point is exact: a false flag occurs only above a true one.
  const std::uint64_t x = word ^ bytes_of('.');
  const std::uint64_t point_flags = (x - bytes_of(1)) & ~x & bytes_of(0x80) & text_bytes;
  const bool negative = (word & 0xFF) == '-';
  const unsigned point =
      point_flags == 0 ? 8 : static_cast<unsigned>(__builtin_ctzll(point_flags)) / 8;
  const unsigned decimals = point == 8 ? 0 : static_cast<unsigned>(n) - 1 - point;
  const unsigned numerals = static_cast<unsigned>(n) - (negative ? 1 : 0) - (point == 8 ? 0 : 1);
  if (numerals == 0 || decimals > 3)
    return read_coordinate(number_text, key, text);
  const std::uint64_t point_byte = point == 8 ? 0 : 0xFFull << (8 * point);
  const std::uint64_t sign_byte = negative ? 0xFF : 0;
  const std::uint64_t digit_bytes = text_bytes & ~point_byte & ~sign_byte;
  // Every byte at least 0x80 before the subtraction, so no borrow crosses a byte.
  const std::uint64_t values =
      ((word | bytes_of(0x80)) - bytes_of('0')) & bytes_of(0x0F) & digit_bytes;
  const std::uint64_t codes = ((values + bytes_of(1)) & digit_bytes) | (point_byte & bytes_of(11)) |
                              (sign_byte & bytes_of(12));
  std::uint64_t digits = point == 8 ? values : without_byte(values, (1ull << (8 * point)) - 1);
  if (negative)
    digits >>= 8;
  if (!plain_key(digits_value(digits, numerals), decimals, negative, key))
    return false;
  text.codes = packed_nibbles(codes);
  return true;
}

std::optional<std::int32_t> coordinate_key(std::string_view token_text) {
  std::int32_t key = 0;
  if (!coordinate_key(token_text, key))
    return std::nullopt;
  return key;
}

}  // namespace tilefuse
