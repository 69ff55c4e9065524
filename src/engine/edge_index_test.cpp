#include "engine/edge_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace tilefuse {
namespace {

bool same(const ps_point& a, const ps_point& b) {
  return a.x == b.x && a.y == b.y;
}

bool on_one_edge(const ps_point& a, const ps_point& p1, const ps_point& p2) {
  const ps_point& b = *a.next;
  return (same(a, p1) && same(b, p2)) || (same(a, p2) && same(b, p1));
}

// Points in a long ring with keys from a small range, so that many edges share a key; the "path"
// of point i is i / 3.
struct edge_set {
  std::vector<ps_point> points;
  std::vector<bool> present;

  static std::uint32_t path(std::size_t i) { return static_cast<std::uint32_t>(i / 3); }

  std::vector<std::size_t> scanned(const ps_point& p1, const ps_point& p2) const {
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < points.size(); ++i) {
      if (present[i] && on_one_edge(points[i], p1, p2))
        found.push_back(i);
    }
    return found;
  }

  // For each path: pairs of its edges and other paths' edges that coincide.
  std::vector<int> shared_by_scan() const {
    std::vector<int> shared(points.size() / 3 + 1, 0);
    for (std::size_t i = 0; i < points.size(); ++i) {
      for (std::size_t j = 0; j < points.size(); ++j) {
        if (present[i] && present[j] && path(i) != path(j) &&
            on_one_edge(points[i], points[j], *points[j].next))
          ++shared[path(i)];
      }
    }
    return shared;
  }
};

// Many small tables with edges on few distinct keys, so that probe runs are long and often wrap
// round the end of the table. Through growth and rounds of erasures, every lookup
// finds exactly the edges that a scan finds, and the coinciding entries reported on insertion and
// erasure keep a true count of the edges each path shares with others.
// The tables laid out like the plane: over the points' own box, over a box that leaves most of
// them outside, over one far larger than they need, and over a box of no area.
const edge_index::region layouts[] = {
    {-1, 0, 4, 5000000},
    {0, 1000000, 1, 2000000},
    {-1000000000, -1000000000, 1000000000, 1000000000},
    {0, 0, 0, 0},
};

TEST(EdgeIndex, FindsEveryCoincidingEdgeAndReportsThemOnInsertionAndErasure) {
  std::mt19937_64 rng(11);
  for (int table = 0; table < 1000; ++table) {
    const std::size_t n = 10 + rng() % 150;
    const int spread = 2 + static_cast<int>(rng() % 5);
    edge_set set;
    set.points.resize(n);
    set.present.assign(n, true);
    for (std::size_t i = 0; i < n; ++i) {
      set.points[i].x = static_cast<std::int32_t>(rng() % spread) - 1;
      set.points[i].y = static_cast<std::int32_t>(rng() % spread) * 1000000;
      set.points[i].next = &set.points[(i + 1) % n];
    }
    std::vector<int> shared(n / 3 + 1, 0);
    auto count = [&](int change) {
      return [&shared, change](const edge_index::entry& a, const edge_index::entry& b) {
        shared[a.path] += change;
        shared[b.path] += change;
      };
    };
    // Small tables, so that the insertions grow them; every fifth spread over the whole table.
    const int layout = table % 5;
    edge_index index = layout == 4 ? edge_index() : edge_index(8 + n / 8, layouts[layout]);
    for (std::size_t i = 0; i < n; ++i)
      index.insert(&set.points[i], edge_set::path(i), count(1));

    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i)
      order[i] = i;
    std::shuffle(order.begin(), order.end(), rng);
    for (std::size_t round = 0; round < 3; ++round) {
      for (std::size_t k = round * n / 3; k < (round + 1) * n / 3 - 2; ++k) {
        index.erase(&set.points[order[k]], count(-1));
        set.present[order[k]] = false;
      }
      for (std::size_t i = 0; i < n; ++i) {
        const ps_point& p1 = set.points[i];
        std::vector<std::size_t> found;
        index.for_each_coinciding(p1, *p1.next, [&](const edge_index::entry& e) {
          const auto at = static_cast<std::size_t>(e.point - set.points.data());
          EXPECT_EQ(e.path, edge_set::path(at));
          found.push_back(at);
        });
        std::sort(found.begin(), found.end());
        ASSERT_EQ(found, set.scanned(p1, *p1.next)) << "table " << table << " layout " << layout;
      }
      ASSERT_EQ(shared, set.shared_by_scan()) << "table " << table << " layout " << layout;
    }
    EXPECT_EQ(index.size(),
              static_cast<std::size_t>(std::count(set.present.begin(), set.present.end(), true)));
  }
}

// Told of the entries under the same hash instead, an insertion reports every coinciding entry
// that the exact report gives (and only entries of other paths), on the same crowded tables.
TEST(EdgeIndex, AnInsertionTellingAlikeEntriesMissesNoCoincidingOne) {
  std::mt19937_64 rng(12);
  for (int table = 0; table < 300; ++table) {
    const std::size_t n = 10 + rng() % 150;
    const int spread = 2 + static_cast<int>(rng() % 5);
    std::vector<ps_point> points(n);
    for (std::size_t i = 0; i < n; ++i) {
      points[i].x = static_cast<std::int32_t>(rng() % spread) - 1;
      points[i].y = static_cast<std::int32_t>(rng() % spread) * 1000000;
      points[i].next = &points[(i + 1) % n];
    }
    using pair = std::pair<const ps_point*, const ps_point*>;
    auto reported = [&](bool alike) {
      std::vector<pair> pairs;
      auto note = [&](const edge_index::entry& a, const edge_index::entry& b) {
        EXPECT_NE(a.path, b.path);
        pairs.emplace_back(a.point, b.point);
      };
      const int layout = table % 5;
      edge_index index = layout == 4 ? edge_index() : edge_index(8 + n / 8, layouts[layout]);
      for (std::size_t i = 0; i < n; ++i) {
        if (alike)
          index.insert_telling_alike(&points[i], edge_set::path(i), note);
        else
          index.insert(&points[i], edge_set::path(i), note);
      }
      std::sort(pairs.begin(), pairs.end());
      return pairs;
    };
    const std::vector<pair> exact = reported(false);
    const std::vector<pair> alike = reported(true);
    ASSERT_TRUE(std::includes(alike.begin(), alike.end(), exact.begin(), exact.end()))
        << "table " << table;
  }
}

// Edges spread evenly keep the plane's layout; edges crowded into one cell of it make the
// probe runs long, and the index spreads them over the whole table, still finding every one.
TEST(EdgeIndex, KeepsThePlanesLayoutUnlessTheEdgesCrowdIntoFewCells) {
  constexpr std::int32_t side = 120;
  for (const bool crowded : {false, true}) {
    std::vector<ps_point> points(side * side);
    for (std::int32_t i = 0; i < side * side; ++i) {
      // Crowded: every edge within a few keys of the origin, in a region a million keys wide.
      const std::int32_t step = crowded ? 1 : 8000;
      points[i].x = (i % side) * step;
      points[i].y = (i / side) * step;
      points[i].next = &points[(i + 1) % points.size()];
    }
    edge_index index(points.size(), {0, 0, 1000000, 1000000});
    for (std::size_t i = 0; i < points.size(); ++i)
      index.insert(&points[i], 0, [](const edge_index::entry&, const edge_index::entry&) {});
    EXPECT_EQ(index.laid_out_like_the_plane(), !crowded);
    for (const ps_point& p : points) {
      std::size_t found = 0;
      index.for_each_coinciding(p, *p.next, [&](const edge_index::entry& e) {
        EXPECT_TRUE(e.point == &p || on_one_edge(*e.point, p, *p.next));
        ++found;
      });
      EXPECT_EQ(found, 1u) << "crowded " << crowded;
    }
  }
}

}  // namespace
}  // namespace tilefuse
