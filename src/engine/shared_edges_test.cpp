/*
 * Checks may_share_an_edge on chains of path queues built from rings of coordinates. The chain
 * fixture links and fills the queues, counts their edges and hands the first queue and the count
 * to the test. Small groups are settled by the first look alone; a grid of 5000 squares forces the
 * walks over the bit tables.
 */
#include "engine/shared_edges.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "paths/path_test_support.h"

namespace tilefuse {
namespace {

using ring = std::vector<std::pair<std::int32_t, std::int32_t>>;

ring square(std::int32_t x, std::int32_t y, std::int32_t side = 1) {
  return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
}

ring reversed(ring r) {
  return ring(r.rbegin(), r.rend());
}

// A chain of strata, each queue holding the rings given for it.
class chain {
 public:
  // The queues get their final number before any are linked, for the links are addresses of
  // elements of queues_.
  explicit chain(const std::vector<std::vector<ring>>& strata) : queues_(strata.size()) {
    for (std::size_t k = 0; k < strata.size(); ++k) {
      init(queues_[k]);
      if (k > 0) {
        queues_[k - 1].next_queue = &queues_[k];
        queues_[k].previous_queue = &queues_[k - 1];
      }
      for (const ring& r : strata[k]) {
        ps_path* path = testing::path_from_keys(r);
        edges_ += r.size();
        add_after_last(queues_[k], path);
      }
    }
  }
  ~chain() {
    for (ps_path_queue& q : queues_)
      destroy(q);
  }
  chain(const chain&) = delete;
  chain& operator=(const chain&) = delete;

  // The edge count covers all the strata even when fewer are asked for, which only makes room for
  // more than is walked.
  bool may_share(std::int64_t strata = 100) const {
    return may_share_an_edge(&queues_[0], strata, edges_);
  }

 private:
  std::vector<ps_path_queue> queues_;
  std::size_t edges_ = 0;
};

TEST(SharedEdges, OnlyAnEdgeOnAnotherEdgeCounts) {
  struct example {
    std::string what;
    std::vector<ring> rings;
    bool shared;
  };
  const std::vector<example> examples = {
      {"apart", {square(0, 0), square(2, 0), square(0, 2)}, false},
      {"touching at a corner", {square(0, 0), square(1, 1)}, false},
      {"an edge along half of another", {square(0, 0, 2), square(2, 0)}, false},
      {"neighbours, edges opposite", {square(0, 0), square(1, 0)}, true},
      {"overlapping, edges alike", {square(0, 0), reversed(square(1, 0))}, true},
      {"one ring, one edge twice", {{{0, 0}, {1, 0}, {2, 0}, {1, 0}, {1, 1}}}, true},
      {"the same ring twice", {square(5, 5), square(5, 5)}, true},
  };
  for (const example& e : examples)
    EXPECT_EQ(chain({e.rings}).may_share(), e.shared) << e.what;
}

TEST(SharedEdges, FingerprintIsTheSameBothWays) {
  ps_point a;
  ps_point b;
  // Swapped coordinates, so a key that mixed x and y alike would take a and b for one point.
  a.x = -7;
  a.y = 1000;
  b.x = 1000;
  b.y = -7;
  EXPECT_EQ(edge_fingerprint(a, b), edge_fingerprint(b, a));
  EXPECT_NE(edge_fingerprint(a, b), edge_fingerprint(a, a));
}

// Beyond the first few thousand edges, which are looked at first, every edge is still compared
// with every other; and only the strata asked for are looked at.
TEST(SharedEdges, AnEdgeSharedLateOrInALaterStratumIsFoundOnlyWhenAskedFor) {
  std::vector<ring> apart;
  // Squares of side 1 stand 3 apart, so none touch; their 20000 edges exceed the first look's
  // 16384.
  for (std::int32_t i = 0; i < 5000; ++i)
    apart.push_back(square(3 * (i % 100), 3 * (i / 100)));
  EXPECT_FALSE(chain({apart}).may_share());

  std::vector<ring> late = apart;
  // Shares (1,0)-(1,1) with the first square, but comes last, after the first look has filled up.
  late.push_back(square(1, 0));
  EXPECT_TRUE(chain({late}).may_share());

  // The pentagon's first edge, (1,0) to (0,0), is the first square's bottom side reversed.
  const chain later_stratum({apart, {{{1, 0}, {0, 0}, {0, -1}, {1, -1}, {2, -1}}}});
  EXPECT_TRUE(later_stratum.may_share(2));
  EXPECT_FALSE(later_stratum.may_share(1));
}

}  // namespace
}  // namespace tilefuse
