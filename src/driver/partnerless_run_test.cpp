#include "driver/partnerless_run.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "paths/path_test_support.h"

namespace tilefuse {
namespace {

using ring = std::vector<std::pair<std::int32_t, std::int32_t>>;

ring square(std::int32_t x, std::int32_t y) {
  return {{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}};
}

// Two slices of a run, the second from polygon 3 on, each handed its squares far beyond the
// first look; `second` is what the second slice's last polygon is.
struct two_slices {
  std::vector<std::int32_t> counts = std::vector<std::int32_t>(3 + 2000, 0);
  std::atomic<bool> repeated{false};
  std::vector<edge_survey> surveys;

  explicit two_slices(const ring& last) {
    surveys.emplace_back(counts, 0, repeated);
    surveys.emplace_back(counts, 3, repeated);
    for (std::size_t i = 0; i < 3; ++i)
      surveys[0].take(testing::path_from_keys(square(3 * static_cast<std::int32_t>(i), 0)), i);
    for (std::size_t i = 0; i + 1 < 2000; ++i)
      surveys[1].take(testing::path_from_keys(square(3 * static_cast<std::int32_t>(i), 9)), i);
    surveys[1].take(testing::path_from_keys(last), 1999);
  }
};

TEST(EdgeSurvey, NotesCountsAndFindsAnEdgeRepeatedAcrossSlices) {
  const std::size_t points_before = ps_point::in_use();
  {
    two_slices apart({{100000, 0}, {100001, 0}, {100001, 1}});
    EXPECT_EQ(ps_point::in_use(), points_before);  // every path is released as it is taken
    EXPECT_EQ(apart.counts[0], 4);
    EXPECT_EQ(apart.counts[3], 4);
    EXPECT_EQ(apart.counts[3 + 1999], 3);
    EXPECT_FALSE(surveys_share_an_edge(apart.surveys));
  }
  // The last square of the second slice on the first slice's first: found only once both are
  // sorted, the first look of each slice being long over.
  two_slices touching(square(1, 0));
  EXPECT_FALSE(touching.repeated.load());
  EXPECT_TRUE(surveys_share_an_edge(touching.surveys));
}

// A repeat within a slice's first edges stops it, and every other slice at its next path.
TEST(EdgeSurvey, ARepeatAmongTheFirstEdgesStopsEverySlice) {
  std::vector<std::int32_t> counts(4, 0);
  std::atomic<bool> repeated{false};
  edge_survey first(counts, 0, repeated);
  edge_survey second(counts, 2, repeated);
  first.take(testing::path_from_keys(square(0, 0)), 0);
  EXPECT_THROW(first.take(testing::path_from_keys(square(1, 0)), 1), survey_stopped);
  EXPECT_THROW(second.take(testing::path_from_keys(square(9, 9)), 0), survey_stopped);
  EXPECT_EQ(counts, (std::vector<std::int32_t>{4, 4, 4, 0}));
}

TEST(SortedLists, ShareAValueWithinOneListOrAcrossTwo) {
  const std::vector<std::uint64_t> a = {1, 4, 9};
  const std::vector<std::uint64_t> b = {2, 3, 10};
  const std::vector<std::uint64_t> c = {5, 9};
  const std::vector<std::uint64_t> twice = {6, 6};
  const std::vector<std::uint64_t> empty;
  using lists = std::vector<std::span<const std::uint64_t>>;
  EXPECT_FALSE(sorted_lists_share_a_value(lists{a, b, empty}));
  EXPECT_TRUE(sorted_lists_share_a_value(lists{a, b, c}));
  EXPECT_TRUE(sorted_lists_share_a_value(lists{b, twice}));
  EXPECT_FALSE(sorted_lists_share_a_value(lists{}));
}

}  // namespace
}  // namespace tilefuse
