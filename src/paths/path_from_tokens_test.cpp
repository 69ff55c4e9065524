/*
 * Checks how tokens_to_ps_path turns tokens into a ring of points with its box, or reports a
 * coordinate it cannot use. Text goes through list_of into a token list, two positions pick the
 * stretch to read, and the ring is read back from `current`. Keys are the written values times
 * 1000, so 10 becomes 10000.
 */
#include "paths/path_from_tokens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "paths/path_test_support.h"

namespace tilefuse {
namespace {

using testing::end_of;
using testing::ring_is_closed;
using testing::ring_text;

// The positions just before and just after the `occurrence`-th token (from 1) with text `text`.
struct token_span {
  token_position before;
  token_position after;
};

// `before` is saved ahead of each read because next_token moves `at` past the token. Only a
// matching text lowers the count, so occurrence 2 becomes 1 at the first match and 0 at the
// second.
token_span find_token(const token_list& list, std::string_view text, int occurrence) {
  token_position at = list.front();
  token t;
  for (;;) {
    token_position before = at;
    if (!list.next_token(at, t)) {
      ADD_FAILURE() << "no token " << text;
      return {at, at};
    }
    if (t.text == text && --occurrence == 0)
      return {before, at};
  }
}

token_list list_of(const std::string& text) {
  token_list list(text);
  list.condense_null_tokens();
  return list;
}

// The closing pair 10 20 stays a point of its own, so the text read from `current` shows it twice:
// last point, then first.
TEST(TokensToPsPath, BuildsTheRingInDrawingOrderWithCurrentOnTheLastPoint) {
  token_list list = list_of("10 20 M 30 20 L 30 40 L 10 20 L E\n");
  ps_path path;
  path.next = &path;  // cleared on entry
  EXPECT_EQ(tokens_to_ps_path(list, list.front(), end_of(list), path), std::nullopt);
  EXPECT_EQ(path.n_points, 4);
  EXPECT_EQ(path.next, nullptr);
  EXPECT_TRUE(ring_is_closed(path));
  EXPECT_EQ(ring_text(path), "10 20, 10 20, 30 20, 30 40");
  EXPECT_EQ(path.current->x, 10000);
  EXPECT_EQ(path.current->y, 20000);
  EXPECT_EQ(path.current->next->next->x, 30000);
  destroy(path);
}

// The first point sets no side: x_max comes from 9 1, x_min and y_max from 1 9, y_min from 3 -3,
// so the box must grow with later points.
TEST(TokensToPsPath, BoxSpansEveryPoint) {
  token_list list = list_of("5 5 m 9 1 l 1 9 l 3 -3 l 3 3 l h\n");
  ps_path path;
  tokens_to_ps_path(list, list.front(), end_of(list), path);
  EXPECT_EQ(path.x_min, 1000);
  EXPECT_EQ(path.x_max, 9000);
  EXPECT_EQ(path.y_min, -3000);
  EXPECT_EQ(path.y_max, 9000);
  destroy(path);
}

TEST(TokensToPsPath, ReadsOnlyTheStretchAndPassesOverThePreviousEndWord) {
  token_list list = list_of("0 0 m 1 0 l 1 1 l E\n5 5 m 6 5 l 6 6 l E\n9 9 m 8 8 l E\n");
  ps_path path;
  // The stretch is E 5 5 m 6 5 l 6 6 l E: its leading E adds no point, and the first and third
  // polygons lie outside it.
  tokens_to_ps_path(list, find_token(list, "E", 1).before, find_token(list, "E", 2).after, path);
  EXPECT_EQ(path.n_points, 3);
  EXPECT_EQ(ring_text(path), "6 6, 5 5, 6 5");
  destroy(path);
}

TEST(TokensToPsPath, KeepsTheFirstEightCharactersOfEachCoordinate) {
  token_list list = list_of("-1234.5678 10.000000 m 1 2 l\n");
  ps_path path;
  tokens_to_ps_path(list, list.front(), end_of(list), path);
  const ps_point& first = *path.current->next;
  EXPECT_EQ(written_coordinate(first.x_text).view(), "-1234.56");
  EXPECT_EQ(written_coordinate(first.y_text).view(), "10.00000");
  // The key comes from the shortened text: -1234.56 gives -1234560, and the cut digits 78 leave no
  // trace.
  EXPECT_EQ(first.x, -1234560);
  EXPECT_EQ(first.y, 10000);
  const written_text last = written_coordinate(path.current->x_text);
  EXPECT_EQ(std::string(last.chars.data(), 8), "1       ");  // blank-padded field
  destroy(path);
}

TEST(TokensToPsPath, ReturnsTheFirstUnusableCoordinateAndBuildsNothing) {
  struct unusable_case {
    const char* text;
    const char* bad;
    std::int32_t line;
  };
  // A lone point, with or without a minus, has no digits. The large values overflow a 32-bit key:
  // 2147484.5, cut to eight characters, gives 2147484000, past 2147483647. The reported text is
  // still the whole token.
  const unusable_case cases[] = {
      {"0 0 m\n1 . l\n2 2 l E\n", ".", 2},
      {"0 0 m 1 1 l\n-. . l E\n", "-.", 2},  // x before y
      {"0 0 m 1 1 l\n5 -. l -. 0 l E\n", "-.", 2},
      {"0 0 m\n1 1 l\n99999999 1 l E\n", "99999999", 3},
      {"-9999999 0 m 1 1 l E\n", "-9999999", 1},
      {"0 0 m 1 2147484.5 l E\n", "2147484.5", 1},
  };
  for (const unusable_case& c : cases) {
    const std::size_t points_before = ps_point::in_use();
    token_list list = list_of(c.text);
    ps_path path;
    std::optional<unusable_coordinate> bad =
        tokens_to_ps_path(list, list.front(), end_of(list), path);
    ASSERT_TRUE(bad.has_value()) << c.text;
    EXPECT_EQ(bad->text, c.bad) << c.text;
    EXPECT_EQ(bad->line_number, c.line) << c.text;
    EXPECT_EQ(path.n_points, 0) << c.text;
    EXPECT_EQ(path.current, nullptr) << c.text;
    EXPECT_EQ(ps_point::in_use(), points_before) << c.text;
  }
}

// What a build left: the unusable coordinate or the ring, the box and the points still held.
std::string built(std::optional<unusable_coordinate> bad, ps_path& path) {
  std::string text =
      bad ? "bad '" + std::string(bad->text) + "' line " + std::to_string(bad->line_number)
          : "ring " + ring_text(path);
  if (path.n_points > 0)
    text += " box " + std::to_string(path.x_min) + " " + std::to_string(path.x_max) + " " +
            std::to_string(path.y_min) + " " + std::to_string(path.y_max);
  text += " held " + std::to_string(ps_point::in_use());
  // Destroyed only now, since the ring text and the held count above need its points; the next
  // build then starts from the same count.
  destroy(path);
  return text;
}

TEST(TokensToPsPath, TokensAlreadyReadGiveWhatTheStretchGives) {
  // Only agreement between the two overloads is required, so no outcome is stated for the odd
  // texts.
  const char* const texts[] = {
      "10 20 M 30 20 L 30 40 L 10 20 L E\n",
      "5 5 m 9 1 l 1 9 l 3 -3 l 3 3 l h\n",
      "E\n5 5 m 6 5 l\n\n6 6 l E\n",
      "-1234.5678 10.000000 m 1 2 l\n",
      "0 0 m\n1 . l\n2 2 l E\n",
      "0 0 m 1 1 l\n5 -. l -. 0 l E\n",
      "0 0 m 1 2147484.5 l E\n",
      "1 E 2 3 m 4 5 l\n",  // the end word read as a y
      "1 2 m 3 4 l 5\n",    // a lone x at the end
      "m l E\n",
      "",
  };
  for (const char* text : texts) {
    token_list list = list_of(text);
    std::vector<token> tokens;
    token t;
    for (token_position at = list.front(); list.next_token(at, t);)
      tokens.push_back(t);
    ps_path from_stretch;
    ps_path from_tokens;
    std::optional<unusable_coordinate> a =
        tokens_to_ps_path(list, list.front(), end_of(list), from_stretch);
    // Described, and thereby destroyed, before the second build, whose points would otherwise
    // raise this held count.
    std::string expected = built(a, from_stretch);
    std::optional<unusable_coordinate> b = tokens_to_ps_path(tokens, from_tokens);
    EXPECT_EQ(built(b, from_tokens), expected) << text;
  }
}

}  // namespace
}  // namespace tilefuse
