// The indexed engine against the linear search it replaces, on many seeded random groups.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/v3_engine.h"
#include "param/fatal.h"
#include "paths/path_test_support.h"
#include "queues/queue_from_tokens.h"
#include "queues/strata.h"
#include "reference/linear_search_engine.h"

namespace tilefuse {
namespace {

// Points in quarter units, so that some coordinates have fractions.
using corner = std::pair<int, int>;
using polygon = std::vector<corner>;

class group_maker {
 public:
  explicit group_maker(std::uint64_t seed) : rng_(seed) {}

  int below(int n) { return static_cast<int>(rng_() % static_cast<std::uint64_t>(n)); }
  bool chance(int percent) { return below(100) < percent; }

  // One random group as the text of its polygons, in file order.
  std::vector<std::string> group() {
    std::vector<polygon> polygons;
    switch (below(5)) {
      case 0:
        polygons = grid(false);
        break;
      case 1:
        polygons = grid(true);
        break;
      case 2:
        polygons = block_with_hole();
        break;
      case 3:
        polygons = mixed_widths();
        break;
      default:
        polygons = grid(chance(50));
        break;
    }
    if (chance(30))
      add_copies(polygons);
    if (chance(30))
      add_arrowheads(polygons);
    if (chance(20))
      add_spikes(polygons);
    if (chance(30))
      add_scrambled(polygons);
    put_in_order(polygons);
    std::vector<std::string> texts;
    for (polygon& p : polygons)
      texts.push_back(text_of(drawn_at_random(p)));
    return texts;
  }

  std::int32_t m() {
    const std::int32_t limits[] = {0, 0, 0, -1, 1, 2, 3, 4, 5, 6, 8};
    return limits[below(std::size(limits))];
  }

 private:
  // A block of cells, each a square or (triangulated) two triangles on a random diagonal, with
  // some cells left out.
  std::vector<polygon> grid(bool triangulated) {
    const int w = 1 + below(12);
    const int h = 1 + below(12);
    const int size = 4 * (1 + below(2));
    const int gaps = below(3) == 0 ? 15 : 0;
    std::vector<polygon> cells;
    for (int j = 0; j < h; ++j) {
      for (int i = 0; i < w; ++i) {
        if (chance(gaps))
          continue;
        const int x = i * size;
        const int y = j * size;
        const corner a{x, y}, b{x + size, y}, c{x + size, y + size}, d{x, y + size};
        if (!triangulated || chance(20)) {
          cells.push_back({a, b, c, d});
        } else if (chance(50)) {
          cells.push_back({a, b, c});
          cells.push_back({a, c, d});
        } else {
          cells.push_back({a, b, d});
          cells.push_back({b, c, d});
        }
      }
    }
    return cells;
  }

  // A square frame drawn as one ring with a bridge to its hole, which is walked twice, the hole
  // filled with squares and the frame surrounded by more.
  std::vector<polygon> block_with_hole() {
    const int s = 4;
    const int n = 1 + below(3);  // the hole is n by n cells
    const int lo = s, hi = s * (n + 1);
    std::vector<polygon> cells;
    cells.push_back({{0, 0},
                     {hi + s, 0},
                     {hi + s, hi + s},
                     {0, hi + s},
                     {0, 0},
                     {lo, lo},
                     {lo, hi},
                     {hi, hi},
                     {hi, lo},
                     {lo, lo}});
    const bool filled = chance(50);
    for (int j = 0; j < n && filled; ++j)
      for (int i = 0; i < n; ++i)
        cells.push_back(square(lo + i * s, lo + j * s, s));
    // On the bridge: its edge meets both passes of the bridge, which run opposite ways.
    if (chance(50))
      cells.push_back({{0, 0}, {lo, lo}, {0, lo}});
    if (chance(30))
      cells.push_back({{0, 0}, {lo, 0}, {lo, lo}});
    // A polygon larger than the frame, so that it finds the frame among the strata it searches.
    if (chance(filled ? 50 : 90)) {
      polygon fan = {{0, 0}, {lo, lo}};
      for (int k = 1; k <= 40; ++k)
        fan.push_back({-2 * k, lo + 2 * (k % 2)});
      cells.push_back(fan);
    }
    for (int i = 0; i < n + 2; ++i) {
      if (chance(70))
        cells.push_back(square(i * s, -s, s));
      if (chance(70))
        cells.push_back(square(-s, i * s, s));
    }
    return cells;
  }

  // Rows of cells one or two units wide, so that edges of one row meet parts of the other's;
  // a wide cell sometimes carries the midpoints of its long sides.
  std::vector<polygon> mixed_widths() {
    const int s = 4;
    std::vector<polygon> cells;
    const int rows = 1 + below(6);
    for (int j = 0; j < rows; ++j) {
      int x = 0;
      while (x < 10 * s) {
        const int width = chance(40) ? 2 * s : s;
        const int y = j * s;
        if (width == s || chance(50)) {
          cells.push_back({{x, y}, {x + width, y}, {x + width, y + s}, {x, y + s}});
        } else {
          cells.push_back(
              {{x, y}, {x + s, y}, {x + width, y}, {x + width, y + s}, {x + s, y + s}, {x, y + s}});
        }
        x += width;
      }
    }
    return cells;
  }

  static polygon square(int x, int y, int s) {
    return {{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}};
  }

  // Copies drawn either way lie on the same side of every edge they share with the original.
  void add_copies(std::vector<polygon>& polygons) {
    const int copies = 1 + below(4);
    for (int k = 0; k < copies && !polygons.empty(); ++k) {
      polygon copy = polygons[below(static_cast<int>(polygons.size()))];
      if (chance(50))
        std::reverse(copy.begin(), copy.end());
      polygons.push_back(copy);
    }
  }

  // Triangles on one base, on the same side of it, and one on the other side.
  void add_arrowheads(std::vector<polygon>& polygons) {
    const int x = 4 * below(8);
    const int y = 4 * (20 + below(4));
    polygons.push_back({{x, y}, {x + 16, y}, {x + 8, y + 12}});
    polygons.push_back({{x, y}, {x + 16, y}, {x + 8, y + 4}});
    if (chance(50))
      polygons.push_back({{x, y}, {x + 8, y - 4}, {x + 16, y}});
  }

  // A point out and back along an edge, and a repeated point; the clean-up takes both.
  void add_spikes(std::vector<polygon>& polygons) {
    for (polygon& p : polygons) {
      if (!chance(10))
        continue;
      const std::size_t at = static_cast<std::size_t>(below(static_cast<int>(p.size())));
      const corner c = p[at];
      if (chance(50)) {
        const corner n = p[(at + 1) % p.size()];
        const corner mid{(c.first + n.first) / 2, (c.second + n.second) / 2};
        p.insert(p.begin() + static_cast<std::ptrdiff_t>(at) + 1, {mid, c});
      } else {
        p.insert(p.begin() + static_cast<std::ptrdiff_t>(at), c);
      }
    }
  }

  // Corners of a cell and the midpoints of a two-cell block in a random order: rings that cross
  // themselves and share edges with their neighbours in both directions.
  void add_scrambled(std::vector<polygon>& polygons) {
    const int scrambled = 1 + below(5);
    for (int k = 0; k < scrambled; ++k) {
      const int x = 4 * below(3);
      const int y = 4 * below(3);
      polygon p = {{x, y}, {x + 4, y}, {x + 8, y}, {x + 8, y + 4}, {x + 4, y + 4}, {x, y + 4}};
      if (chance(50))
        p = {{x, y}, {x + 4, y}, {x + 4, y + 4}, {x, y + 4}};
      std::shuffle(p.begin(), p.end(), rng_);
      polygons.push_back(p);
    }
  }

  void put_in_order(std::vector<polygon>& polygons) {
    switch (below(3)) {
      case 0:
        break;
      case 1:
        std::reverse(polygons.begin(), polygons.end());
        break;
      default:
        std::shuffle(polygons.begin(), polygons.end(), rng_);
        break;
    }
  }

  polygon drawn_at_random(polygon p) {
    if (chance(50))
      std::reverse(p.begin(), p.end());
    std::rotate(p.begin(), p.begin() + below(static_cast<int>(p.size())), p.end());
    return p;
  }

  // Whole numbers are written several ways with the same key, so which point survives a merge
  // shows in the text.
  std::string coordinate(int quarters) {
    std::ostringstream text;
    if (quarters % 4 == 0) {
      text << quarters / 4;
      if (chance(30))
        text << (chance(50) ? ".0" : ".000");
    } else {
      text << quarters / 4.0;
    }
    return text.str();
  }

  std::string text_of(const polygon& p) {
    std::string text;
    for (std::size_t i = 0; i < p.size(); ++i) {
      text += coordinate(p[i].first) + ' ' + coordinate(p[i].second);
      text += i == 0 ? " m " : " l ";
    }
    return text;
  }

  std::mt19937_64 rng_;
};

using engine_function = void (*)(ps_path_queue&, std::int32_t, std::ostream&);

// Everything the engine leaves behind: the strata in chain order, each path with its ring from
// its cursor and its box, the console text, and the stop if there was one.
struct engine_result {
  std::vector<std::vector<std::string>> strata;
  std::string console;
  std::optional<std::string> stop;
  bool operator==(const engine_result&) const = default;
};

std::string described(const ps_path& p) {
  std::ostringstream text;
  text << testing::ring_text(p) << " [" << p.x_min << ' ' << p.y_min << ' ' << p.x_max << ' '
       << p.y_max << ']';
  return text.str();
}

// The indexed engine loading every group's rings ahead of their turn, as it does for large groups
// alone: the walks ahead must neither change a result nor read a released point.
void v3_process_loading_ahead(ps_path_queue& q, std::int32_t m, std::ostream& console) {
  v3_process(q, m, console, 0);
}

// The group as the queue build leaves it: each polygon cleaned, those of fewer than 3 points
// dropped.
engine_result run_engine(engine_function engine, const std::vector<std::string>& polygons,
                         std::int32_t m) {
  ps_path_queue q;
  init(q);
  for (const std::string& text : polygons)
    add_cleaned_path(testing::path_from_text(text), q);
  engine_result result;
  std::ostringstream console;
  if (!is_empty(q)) {
    stratify(q, false, console);
    try {
      engine(q, m, console);
    } catch (const fatal_error& e) {
      result.stop = e.what();
    }
    for (const ps_path_queue* s = q.next_queue; s != nullptr; s = s->next_queue) {
      result.strata.emplace_back();
      for (const ps_path* p = s->head->next; p != nullptr; p = p->next)
        result.strata.back().push_back(described(*p));
    }
    try {
      gather(q, false, console);
    } catch (const fatal_error& e) {
      result.stop = result.stop.value_or("") + e.what();
    }
  }
  destroy(q);
  result.console = console.str();
  return result;
}

std::size_t paths_in(const engine_result& r) {
  std::size_t n = 0;
  for (const auto& s : r.strata)
    n += s.size();
  return n;
}

TEST(EngineDifferential, TheIndexedEngineLeavesWhatTheLinearSearchLeaves) {
  const std::size_t paths_before = ps_path::in_use();
  const std::size_t points_before = ps_point::in_use();
  group_maker maker(20261218);
  std::size_t polygons_merged = 0;
  for (int g = 0; g < 400; ++g) {
    const std::vector<std::string> polygons = maker.group();
    const std::int32_t m = maker.m();
    const engine_result indexed = run_engine(v3_process, polygons, m);
    const engine_result linear = run_engine(reference::v3_process, polygons, m);
    ASSERT_EQ(indexed, linear) << "group " << g << ", m " << m;
    ASSERT_EQ(run_engine(v3_process_loading_ahead, polygons, m), linear)
        << "group " << g << ", m " << m;
    polygons_merged += polygons.size() - paths_in(indexed);
  }
  EXPECT_GT(polygons_merged, 10000u);  // the groups are not all left alone
  EXPECT_EQ(ps_path::in_use(), paths_before);
  EXPECT_EQ(ps_point::in_use(), points_before);
}

std::string cell_text(int x, int y) {
  const std::string x0 = std::to_string(x), x1 = std::to_string(x + 1);
  const std::string y0 = std::to_string(y), y1 = std::to_string(y + 1);
  return x0 + ' ' + y0 + " m " + x1 + ' ' + y0 + " l " + x1 + ' ' + y1 + " l " + x0 + ' ' + y1 +
         " l";
}

// One long ring taking its neighbours one at a time, each merge changing a few of its edges and
// the clean-up dropping the points of the straightened joints: a bar with a row of cells along
// it and wide cells on their joints, and a spiral of cells around a hole, both in drawing order and
// reversed.
TEST(EngineDifferential, ALongRingGrowingOneNeighbourAtATimeAgrees) {
  std::vector<std::string> comb = {"0 0 m 200 0 l 200 1 l 0 1 l"};
  for (int i = 0; i < 200; i += 1 + i % 3)
    comb.push_back(cell_text(i, 1));
  // Over each pair of cells a wide one, on the edge that the pair's joint leaves once cleaned.
  for (int i = 0; i < 200; i += 3)
    comb.push_back(std::to_string(i) + " 2 m " + std::to_string(i + 2) + " 2 l " +
                   std::to_string(i + 2) + " 3 l " + std::to_string(i) + " 3 l");
  std::vector<std::string> spiral;
  int x = 0, y = 0, dx = 1, dy = 0, run = 2;
  for (int leg = 0; leg < 40; ++leg, run += leg % 2) {
    for (int k = 0; k < run; ++k, x += dx, y += dy)
      spiral.push_back(cell_text(x, y));
    const int turned = -dy;
    dy = dx;
    dx = turned;
  }
  for (std::vector<std::string> group : {comb, spiral}) {
    for (int reversed = 0; reversed < 2; ++reversed) {
      if (reversed == 1)
        std::reverse(group.begin(), group.end());
      for (const std::int32_t m : {0, 8}) {
        const engine_result indexed = run_engine(v3_process, group, m);
        EXPECT_EQ(indexed, run_engine(reference::v3_process, group, m))
            << group.size() << " polygons, m " << m << (reversed == 1 ? ", reversed" : "");
        EXPECT_LT(paths_in(indexed), group.size());
      }
    }
  }
}

// Two cells side by side join into a bar whose clean-up makes its top edge anew; the house on it
// (five points) shared no edge before and finds the bar only through that new edge, when its own
// stratum is worked. Also turned round and with the cells' order
// swapped.
TEST(EngineDifferential, AnEdgeMadeByACleanUpIsFoundByAPathThatSharedNone) {
  const std::vector<std::string> cells = {cell_text(0, 0), cell_text(1, 0)};
  const std::vector<std::string> wide = {"0 1 m 2 1 l 2 2 l 1 3 l 0 2 l",
                                         "0 2 m 1 3 l 2 2 l 2 1 l 0 1 l"};
  for (const std::string& w : wide) {
    for (int swapped = 0; swapped < 2; ++swapped) {
      std::vector<std::string> group = {cells[swapped], cells[1 - swapped], w};
      const engine_result indexed = run_engine(v3_process, group, 0);
      EXPECT_EQ(indexed, run_engine(reference::v3_process, group, 0)) << w << ", " << swapped;
      EXPECT_EQ(paths_in(indexed), 1u) << w << ", " << swapped;
    }
  }
}

// The edge index lays its table out by the group's box: a dense block of cells with one cell far
// off crowds the block into a corner of the layout, which the index then gives up for a plain
// hash; the block alone keeps it. Both agree with the linear search, in either order.
TEST(EngineDifferential, ABlockFarFromAnOutlierAgrees) {
  std::vector<std::string> block;
  for (int j = 0; j < 40; ++j)
    for (int i = 0; i < 40; ++i)
      block.push_back(cell_text(i, j));
  std::vector<std::string> with_outlier = block;
  with_outlier.push_back(cell_text(1000000, 1000000));
  for (std::vector<std::string> group : {block, with_outlier}) {
    for (int reversed = 0; reversed < 2; ++reversed) {
      if (reversed == 1)
        std::reverse(group.begin(), group.end());
      const engine_result indexed = run_engine(v3_process, group, 0);
      EXPECT_EQ(indexed, run_engine(reference::v3_process, group, 0))
          << group.size() << " polygons" << (reversed == 1 ? ", reversed" : "");
      EXPECT_EQ(paths_in(indexed), group.size() - block.size() + 1);
    }
  }
}

// Scattered squares share no edge, so the engine leaves the index out; one more square on the
// first of them, drawn last, makes it build the index after all. Both agree with the linear
// search, with the m limit below the squares' stratum and without one.
TEST(EngineDifferential, ScatteredSquaresWithAndWithoutOneNeighbourAgree) {
  std::vector<std::string> scattered;
  for (int i = 0; i < 4500; ++i)
    scattered.push_back(cell_text(3 * (i % 70), 3 * (i / 70)));
  std::vector<std::string> with_neighbour = scattered;
  with_neighbour.push_back(cell_text(1, 0));
  for (const std::int32_t m : {0, 3}) {
    const engine_result alone = run_engine(v3_process, scattered, m);
    EXPECT_EQ(alone, run_engine(reference::v3_process, scattered, m)) << "m " << m;
    EXPECT_EQ(paths_in(alone), scattered.size());
    const engine_result joined = run_engine(v3_process, with_neighbour, m);
    EXPECT_EQ(joined, run_engine(reference::v3_process, with_neighbour, m)) << "m " << m;
    EXPECT_EQ(paths_in(joined), with_neighbour.size() - (m == 0 ? 1 : 0));
  }
}

// A group far above 100 mergers writes progress lines with counts; a collapse stops both alike.
TEST(EngineDifferential, ProgressCountsAndACollapseAgree) {
  std::vector<std::string> big;
  for (int j = 0; j < 20; ++j)
    for (int i = 0; i < 20; ++i)
      big.push_back(std::to_string(i) + ' ' + std::to_string(j) + " m " + std::to_string(i + 1) +
                    ' ' + std::to_string(j) + " l " + std::to_string(i + 1) + ' ' +
                    std::to_string(j + 1) + " l " + std::to_string(i) + ' ' +
                    std::to_string(j + 1) + " l");
  std::shuffle(big.begin(), big.end(), std::mt19937_64(3));
  const engine_result indexed = run_engine(v3_process, big, 0);
  EXPECT_EQ(indexed, run_engine(reference::v3_process, big, 0));
  EXPECT_NE(indexed.console.find("mergers :    100"), std::string::npos);

  // A ring that encloses as much one way as the other merged with its reverse leaves nothing.
  const std::vector<std::string> bowties = {"0 0 m 2 2 l 2 0 l 0 2 l", "5 5 m 6 5 l 6 6 l",
                                            "0 0 m 0 2 l 2 0 l 2 2 l"};
  const engine_result stopped = run_engine(v3_process, bowties, 0);
  EXPECT_EQ(stopped, run_engine(reference::v3_process, bowties, 0));
  EXPECT_EQ(stopped.stop, "tilefuse: fatal error --- collapsed path!\n");
}

}  // namespace
}  // namespace tilefuse
