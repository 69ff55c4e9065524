#include "paths/coordinate_key.h"

#include <gtest/gtest.h>

#include <charconv>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "paths/ps_point.h"
#include "tokens/string_utils.h"

namespace tilefuse {
namespace {

// Calls visit(text) on every text of `alphabet`'s characters from min_length to max_length long,
// in turn, until a check fails.
template <typename Visit>
void for_each_text(std::string_view alphabet, std::size_t min_length, std::size_t max_length,
                   Visit visit) {
  std::string text;
  for (std::size_t length = min_length; length <= max_length; ++length) {
    std::vector<std::size_t> picks(length, 0);
    text.assign(length, alphabet[0]);
    for (;;) {
      visit(text);
      if (::testing::Test::HasFatalFailure())
        return;
      std::size_t i = 0;
      for (; i < length && ++picks[i] == alphabet.size(); ++i) {
        picks[i] = 0;
        text[i] = alphabet[0];
      }
      if (i == length)
        break;
      text[i] = alphabet[picks[i]];
    }
  }
}

struct key_case {
  const char* text;
  std::optional<std::int32_t> key;
};

TEST(CoordinateKey, ReadsTheFirstEightCharactersRoundedHalfAwayFromZero) {
  const key_case cases[] = {
      {"10", 10000},
      {"-1234.5678", -1234560},  // cut to -1234.56
      {"10.000000", 10000},
      {"0.0005", 1},
      {"-0.0005", -1},
      {"0.0004", 0},
      {"-0.0004", 0},
      {"0.0015", 2},
      {"-0.0015", -2},
      {".5", 500},
      {"-.5", -500},
      {"5.", 5000},
      {"0", 0},
      {"-0", 0},
      {"0.123456789", 123},    // cut to 0.123456
      {"1234.5675", 1234567},  // cut to 1234.567 before rounding
      {"-.000000001", 0},      // cut to -.000000
      {"2147483", 2147483000},
      {"-2147483", -2147483000},
      {"2147483.648", 2147483000},  // cut to 2147483.
      {"2147484", std::nullopt},
      {"-2147484", std::nullopt},
      {"99999999", std::nullopt},
      {"12345678999999", std::nullopt},  // its field 12345678 is out of range
      {"-9999999", std::nullopt},
      {".", std::nullopt},
      {"-.", std::nullopt},
  };
  for (const key_case& c : cases)
    EXPECT_EQ(coordinate_key(c.text), c.key) << c.text;
}

TEST(CoordinateKey, RoundedKeyKeepsToTheSigned32BitRange) {
  struct value_case {
    double value;
    std::optional<std::int32_t> key;
  };
  const value_case cases[] = {
      {2147483.647, 2147483647},
      {2147483.648, std::nullopt},
      {-2147483.648, -2147483648},
      {-2147483.649, std::nullopt},
      {0.0005, 1},
      {-0.0005, -1},
      {1e300, std::nullopt},
      {-1e300, std::nullopt},
  };
  for (const value_case& c : cases)
    EXPECT_EQ(rounded_key(c.value), c.key) << c.value;
}

// The key as first written, every field read by from_chars: the reference for the faster reading
// of plain fields.
std::optional<std::int32_t> key_read_by_from_chars(std::string_view text) {
  if (text.find_first_of("0123456789") == text.npos)
    return std::nullopt;
  std::string_view field = text.substr(0, 8);
  double value = 0;
  auto [stop, error] =
      std::from_chars(field.data(), field.data() + field.size(), value, std::chars_format::fixed);
  if (error != std::errc() || stop != field.data() + field.size())
    return std::nullopt;
  return rounded_key(value);
}

TEST(CoordinateKey, EveryFieldGivesTheKeyThatFromCharsGives) {
  std::mt19937 random(8);
  std::uniform_int_distribution<int> length(1, 10);
  std::uniform_int_distribution<int> digit(0, 9);
  std::uniform_int_distribution<int> odds(0, 99);
  std::vector<std::string> texts;
  // Mixed texts, most of them plain numbers, some with a second point or a stray minus.
  for (int i = 0; i < 20000; ++i) {
    std::string text = odds(random) < 30 ? "-" : "";
    for (int n = length(random); n > 0; --n) {
      const int pick = odds(random);
      text += pick < 12 ? '.' : pick < 14 ? '-' : static_cast<char>('0' + digit(random));
    }
    texts.push_back(text);
  }
  // Values halfway between two keys, where a value one step off would round the other way.
  for (int i = 0; i < 20000; ++i) {
    std::string text = odds(random) < 50 ? "-" : "";
    for (int n = 1 + odds(random) % 3; n > 0; --n)
      text += static_cast<char>('0' + digit(random));
    text += '.';
    for (int n = 3; n > 0; --n)
      text += static_cast<char>('0' + digit(random));
    text += '5';
    texts.push_back(text);
  }
  for (const std::string& text : texts)
    ASSERT_EQ(coordinate_key(text), key_read_by_from_chars(text)) << text;
}

// Every text of up to 5 characters of digits, points and minus signs: each point position, sign,
// leading zero and misplaced character of a short field.
TEST(CoordinateKey, EveryShortTextGivesTheKeyThatFromCharsGives) {
  for_each_text("0123456789.-", 1, 5, [](const std::string& text) {
    ASSERT_EQ(coordinate_key(text), key_read_by_from_chars(text)) << text;
  });
}

// Plain fields of 6 to 8 characters with the point anywhere, and longer texts cut to them:
// the integer reading against the double one, halves and the ends of the key range included.
TEST(CoordinateKey, PlainFieldsOfEveryShapeGiveTheKeyThatFromCharsGives) {
  std::mt19937 random(10);
  std::uniform_int_distribution<int> digit(0, 9);
  std::uniform_int_distribution<int> odds(0, 99);
  auto digits = [&](int n) {
    std::string text;
    for (; n > 0; --n)
      text += static_cast<char>('0' + digit(random));
    return text;
  };
  std::vector<std::string> texts = {
      "2147483.647", "2147483.6474", "2147483.6475", "-2147483.648", "-2147483.6485",
      "214748.3647", "214748.36475", "-214748.3648", "21474836",     "-21474836",
      "2147483",     "2147484",      "-2147484",     "0.0000005",    "-0.0000005",
      ".0000005",    "-.000005",     ".0005",        "-.0005",       "00000000.5",
      "9999999.",    "-999999.9",    "99999.995",    "-9999.9995",   "0.9999995",
  };
  for (int i = 0; i < 200000; ++i) {
    const bool negative = odds(random) < 40;
    const int field = 6 + odds(random) % 3 - (negative ? 1 : 0);
    const int point = odds(random) % (field + 1);  // field: no point
    std::string text = negative ? "-" : "";
    text += digits(point);
    if (point < field) {
      text += '.';
      text += digits(field - point - 1);
    }
    if (odds(random) < 30 && text.find('.') != std::string::npos && text.size() > 5)
      text.back() = '5';  // a half when the cut keeps it
    if (odds(random) < 20)
      text += digits(1 + odds(random) % 6);  // cut off by the field
    texts.push_back(text);
  }
  for (const std::string& text : texts)
    ASSERT_EQ(coordinate_key(text), key_read_by_from_chars(text)) << text;
}

// The one-pass and word-wide readings against the two readings they stand for, on every text of up
// to 5 characters of numerals, signs, blanks and a letter, and on random texts of up to 10
// characters (beyond the field, and with more decimals than the one pass takes).
TEST(ReadCoordinate, GivesTheKeyAndTextOfTheSeparateReadings) {
  auto check = [](const std::string& text) {
    std::int32_t key = 7;
    coordinate_text field{0xdeadbeef};
    const bool usable = read_coordinate(text, key, field);
    const std::optional<std::int32_t> expected = coordinate_key(text);
    ASSERT_EQ(usable, expected.has_value()) << text;
    if (usable) {
      ASSERT_EQ(key, *expected) << text;
      ASSERT_EQ(field.codes, to_coordinate_text(text).codes) << text;
    }
    if (!string_is_num(text) || text.find(' ') != std::string::npos)
      return;  // not the text of a number token
    // The word-wide reading of a number, with other bytes after the text and with none.
    const std::string in_line = text + " 1.5 l\n";
    for (const char* readable_end :
         {in_line.data() + in_line.size(), in_line.data() + text.size()}) {
      key = 7;
      field.codes = 0xdeadbeef;
      const std::string_view number(in_line.data(), text.size());
      ASSERT_EQ(read_number_coordinate(number, readable_end, key, field), usable) << text;
      if (usable) {
        ASSERT_EQ(key, *expected) << text;
        ASSERT_EQ(field.codes, to_coordinate_text(text).codes) << text;
      }
    }
  };
  for_each_text("0123456789.- x", 0, 5, check);
  std::string text;
  std::mt19937 random(12);
  std::uniform_int_distribution<int> length(1, 10);
  std::uniform_int_distribution<int> odds(0, 99);
  for (int i = 0; i < 200000; ++i) {
    text.clear();
    if (odds(random) < 30)
      text += '-';
    for (int n = length(random); n > 0; --n) {
      const int pick = odds(random);
      text += pick < 10 ? '.' : pick < 12 ? '-' : static_cast<char>('0' + pick % 10);
    }
    check(text);
  }
  for (const char* edge : {"2147483", "-2147483", "2147484", "-2147484", "21474836", "-.000",
                           "99999.99", "-9999.99", "0.0005", "12345678"})
    check(edge);
}

}  // namespace
}  // namespace tilefuse
