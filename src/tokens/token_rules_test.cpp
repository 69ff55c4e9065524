// The fast paths of the token rules against their plain forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tokens/string_utils.h"
#include "tokens/token.h"
#include "tokens/token_text.h"

namespace tilefuse {
namespace {

// Bytes drawn for random texts: mostly numerals, so that many texts are numbers or nearly, and
// the edges of the rules: signs, exponents, every delimiter, a lone carriage return, a tab, the
// neighbours of "0" and "9", NUL and bytes above 127 (negative as signed chars).
constexpr std::string_view numerals = "0123456789.-";
constexpr char edge_bytes[] = "+eE,\t \n\r{}/:a\0\x7f\x80\xb0\xff";
constexpr std::string_view edges(edge_bytes, sizeof edge_bytes - 1);

std::string escaped(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (c >= 32 && c < 127) {
      out += static_cast<char>(c);
    } else {
      out += "\\x" + std::string(1, "0123456789abcdef"[c >> 4]) + "0123456789abcdef"[c & 15];
    }
  }
  return out;
}

// Every start in random buffers of up to 48 bytes, each buffer held in an allocation of exactly
// its size so that a sanitizer sees a read past its end. The lengths cross the 16-byte blocks.
TEST(TokenText, BlockwiseReadingAnswersAsThePlainRule) {
  std::mt19937_64 random(20261218);
  std::uniform_int_distribution<std::size_t> length(0, 48);
  std::uniform_int_distribution<int> percent(0, 99);
  std::int64_t texts = 0, numbers = 0, long_texts = 0;
  while (texts < 4'000'000) {
    const std::size_t n = length(random);
    std::unique_ptr<char[]> buffer(new char[n]);
    const int edge_share = percent(random) / 4;  // from numbers only to a quarter edge bytes
    for (std::size_t i = 0; i < n; ++i) {
      std::string_view from = percent(random) < edge_share ? edges : numerals;
      buffer[i] = from[random() % from.size()];
    }
    const char* const end = buffer.get() + n;
    for (const char* p = buffer.get(); p <= end; ++p) {
      bool fast_number = false, plain_number = false;
      const char* fast = token_text_end(p, end, fast_number);
      const char* plain = plain_token_text_end(p, end, plain_number);
      ASSERT_EQ(fast, plain) << "'" << escaped({buffer.get(), n}) << "' from " << p - buffer.get();
      ASSERT_EQ(fast_number, plain_number)
          << "'" << escaped({p, static_cast<std::size_t>(plain - p)}) << "' in '"
          << escaped({buffer.get(), n}) << "'";
      ++texts;
      numbers += plain_number;
      long_texts += plain - p > 16;
    }
  }
  // The drawing must reach both answers and texts longer than a block.
  EXPECT_GT(numbers, texts / 20);
  EXPECT_GT(long_texts, texts / 100);
}

TEST(TokenText, ReadsUpToTheDelimiter) {
  struct text_case {
    std::string_view buffer;
    std::size_t length;
    bool is_number;
  };
  const text_case cases[] = {
      {"-12.5 x", 5, true},
      {"1\r2\r\n", 3, false},
      {"0123456789012345{", 16, true},
      {"0123456789.12345.", 17, false},
      {"-0123456789012345", 17, true},
      {"1e5}", 3, false},
      {"", 0, false},
  };
  for (const text_case& c : cases) {
    bool is_number = false;
    const char* d = token_text_end(c.buffer.data(), c.buffer.data() + c.buffer.size(), is_number);
    EXPECT_EQ(static_cast<std::size_t>(d - c.buffer.data()), c.length) << escaped(c.buffer);
    EXPECT_EQ(is_number, c.is_number) << escaped(c.buffer);
    EXPECT_EQ(is_number, string_is_num(c.buffer.substr(0, c.length))) << escaped(c.buffer);
  }
}

// Equality as it is stated: the shorter text padded with spaces to the longer one's length, an
// absent text equal only to an absent one.
bool padded_texts_equal(const token& a, const token& b) {
  if (!a.has_text() || !b.has_text())
    return a.has_text() == b.has_text();
  std::string x(a.text), y(b.text);
  x.resize(std::max(x.size(), y.size()), ' ');
  y.resize(x.size(), ' ');
  return x == y;
}

// Every pair of the texts of up to three bytes from a small alphabet, absent and empty texts
// included, in two kinds.
TEST(TokenEquality, FastPathAnswersAsThePaddedComparison) {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> all{""};
    constexpr std::string_view alphabet = "a1 \t\xff";
    for (std::size_t from = 0; all[from].size() < 3; ++from) {
      for (char c : alphabet)
        all.push_back(all[from] + c);
    }
    return all;
  }();
  std::vector<token> tokens;
  for (std::int32_t kind : {number_token, word_token}) {
    tokens.push_back(token{{}, 0, 0, -1, kind});
    for (const std::string& text : texts)
      tokens.push_back(token{text, 0, 0, -1, kind});
  }
  for (const token& a : tokens) {
    for (const token& b : tokens) {
      const bool equal = a.kind == b.kind && padded_texts_equal(a, b);
      ASSERT_EQ(tok_eq_tok(a, b), equal) << "'" << escaped(a.text) << "' '" << escaped(b.text)
                                         << "' kinds " << a.kind << " " << b.kind;
      ASSERT_EQ(same_text(a, b), padded_texts_equal(a, b));
    }
  }
}

}  // namespace
}  // namespace tilefuse
