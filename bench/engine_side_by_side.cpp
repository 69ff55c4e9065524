// The indexed merge engine and the linear search it replaced, timed on the same groups.
//
// Usage: engine_side_by_side [-i] [-r REPEAT] [GROUP...]
//   -i     the indexed engine alone: nothing to compare with, for timing a change quickly.
//   GROUP  squares (200,000 separate squares), between (the same, the last one moved between
//          the first two, so that the group shares edges), grid (a 500 by 500 grid of one colour),
//          bent (a 500 by 400 grid of one colour whose rows are bent, so that no two of a row's
//          edges lie on one line), mesh (a triangulated mesh of 200,000 triangles), surface (a 500
//          by 400 grid of one colour as a surface plot's, its rows slanting and rising smoothly);
//          all when none is given.
//   REPEAT how often the indexed engine merges the group (built anew each time); the least time
//          is shown, the machine's noise being large beside the engine's time. 1 unless given.
// Each group is built, stratified, and merged by each engine; only the merging is timed. Both
// results (every ring from its cursor, the console text) are compared: a difference is printed
// beside the ratio and makes the exit status 1. The linear search takes minutes on the separate
// squares (every pass compares the square in hand with every square after it); the indexed engine a
// fraction of a second.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "engine/v3_engine.h"
#include "queues/strata.h"
#include "reference/linear_search_engine.h"

namespace {

using namespace tilefuse;

using corner = std::pair<std::int32_t, std::int32_t>;
using polygon = std::vector<corner>;

// A path of the given keys as the queue build makes it: `current` on the last point.
ps_path* path_of(const polygon& corners) {
  ps_path* path = new ps_path;
  ps_point* first = nullptr;
  ps_point* last = nullptr;
  for (auto [x, y] : corners) {
    ps_point* point = new ps_point;
    point->x = x;
    point->y = y;
    if (first == nullptr) {
      first = point;
      path->x_min = path->x_max = x;
      path->y_min = path->y_max = y;
    } else {
      last->next = point;
    }
    point->previous = last;
    last = point;
    path->x_min = std::min<std::int64_t>(path->x_min, x);
    path->x_max = std::max<std::int64_t>(path->x_max, x);
    path->y_min = std::min<std::int64_t>(path->y_min, y);
    path->y_max = std::max<std::int64_t>(path->y_max, y);
    ++path->n_points;
  }
  last->next = first;
  first->previous = last;
  path->current = last;
  return path;
}

// Unit squares (1000 in keys) two units apart: no two share an edge, as a scatter plot's markers.
std::vector<polygon> separate_squares(int columns, int rows) {
  std::vector<polygon> group;
  for (int j = 0; j < rows; ++j) {
    for (int i = 0; i < columns; ++i) {
      const std::int32_t x = 2000 * i, y = 2000 * j;
      group.push_back({{x, y}, {x + 1000, y}, {x + 1000, y + 1000}, {x, y + 1000}});
    }
  }
  return group;
}

// The same squares, but the last one moved between the first two, on an edge of each: the group
// now shares edges, so the indexed engine indexes every edge, where for separate squares alone it
// finds that no edge is shared and leaves the index out.
std::vector<polygon> squares_with_one_between(int columns, int rows) {
  std::vector<polygon> group = separate_squares(columns, rows);
  group.back() = {{1000, 0}, {2000, 0}, {2000, 1000}, {1000, 1000}};
  return group;
}

// The cells of a grid, row by row, each from its lower left corner round; `at(i, j)` is the
// corner in column i and row j.
template <typename Corner>
std::vector<polygon> cells(int columns, int rows, Corner at) {
  std::vector<polygon> group;
  for (int j = 0; j < rows; ++j) {
    for (int i = 0; i < columns; ++i)
      group.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
  }
  return group;
}

std::vector<polygon> grid(int columns, int rows) {
  return cells(columns, rows, [](int i, int j) -> corner { return {1000 * i, 1000 * j}; });
}

// As the grid, but each column's corners are raised by an uneven amount, so that the rows bend
// and merging two cells leaves every corner in place, as in a plotted surface seen from above.
std::vector<polygon> bent_grid(int columns, int rows) {
  auto at = [](int i, int j) -> corner {
    const std::int32_t rise = static_cast<std::int32_t>((std::int64_t{i} * i * 37) % 977);
    return {1000 * i, 1000 * j + rise};
  };
  return cells(columns, rows, at);
}

// A surface plot's grid of one colour as plotting software writes it: on a page 540 by 720 points
// wide, each column's corners raised by a smooth wave, every coordinate written with three
// decimals, so that the rows slant and rise gently across the page.
std::vector<polygon> surface(int columns, int rows) {
  auto key = [](double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return static_cast<std::int32_t>(std::lround(std::strtod(text, nullptr) * 1000));
  };
  const double cell_w = 540.0 / columns, cell_h = 720.0 / rows;
  auto at = [&](int i, int j) -> corner {
    const double y = 36 + j * cell_h + 0.3 * cell_h * std::sin(i * 0.05) * std::cos(j * 0.03);
    return {key(36 + i * cell_w), key(y)};
  };
  return cells(columns, rows, at);
}

// Each cell cut into two triangles along a diagonal that alternates like a chessboard, with the
// inner grid points moved a little (deterministically), as a triangulated surface.
std::vector<polygon> mesh(int columns, int rows) {
  auto at = [&](int i, int j) -> corner {
    const bool inner = i > 0 && j > 0 && i < columns && j < rows;
    const std::int64_t hash = std::int64_t{i} * 7919 + std::int64_t{j} * 104729;
    const std::int32_t dx = inner ? static_cast<std::int32_t>(hash % 301) - 150 : 0;
    const std::int32_t dy = inner ? static_cast<std::int32_t>((hash / 301) % 301) - 150 : 0;
    return {1000 * i + dx, 1000 * j + dy};
  };
  std::vector<polygon> group;
  for (int j = 0; j < rows; ++j) {
    for (int i = 0; i < columns; ++i) {
      const corner a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
      if ((i + j) % 2 == 0) {
        group.push_back({a, b, c});
        group.push_back({a, c, d});
      } else {
        group.push_back({a, b, d});
        group.push_back({b, c, d});
      }
    }
  }
  return group;
}

using engine_function = void (*)(ps_path_queue&, std::int32_t, std::ostream&);

// A console that keeps only the length and a hash of its text: a growing string would time its
// own reallocations, which the program's buffered console does not have.
struct console_digest : std::streambuf {
  std::uint64_t bytes = 0;
  std::uint64_t hash = 14695981039346656037u;
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) {
      hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
      ++bytes;
    }
    return c;
  }
  std::streamsize xsputn(const char* text, std::streamsize n) override {
    for (std::streamsize i = 0; i < n; ++i)
      hash = (hash ^ static_cast<unsigned char>(text[i])) * 1099511628211u;
    bytes += static_cast<std::uint64_t>(n);
    return n;
  }
};

struct outcome {
  double seconds = 0;
  std::int32_t paths = 0;
  std::int64_t points = 0;
  std::vector<std::int32_t> keys;  // every path's ring from its cursor, in gathered order
  std::uint64_t console_bytes = 0;
  std::uint64_t console_hash = 0;
};

outcome merged(const std::vector<polygon>& group, engine_function engine) {
  ps_path_queue q;
  init(q);
  for (const polygon& p : group) {
    ps_path* path = path_of(p);
    add_after_last(q, path);
  }
  console_digest digest;
  std::ostream console(&digest);
  stratify(q, false, console);
  const auto start = std::chrono::steady_clock::now();
  engine(q, 0, console);
  const auto end = std::chrono::steady_clock::now();
  gather(q, false, console);
  outcome result;
  result.seconds = std::chrono::duration<double>(end - start).count();
  result.paths = q.n_paths;
  result.points = q.n_points;
  for (const ps_path* p = q.head->next; p != nullptr; p = p->next) {
    const ps_point* point = p->current;
    result.keys.push_back(p->n_points);
    for (std::int32_t i = 0; i < p->n_points; ++i, point = point->next) {
      result.keys.push_back(point->x);
      result.keys.push_back(point->y);
    }
  }
  result.console_bytes = digest.bytes;
  result.console_hash = digest.hash;
  destroy(q);
  return result;
}

struct bench_group {
  const char* name;
  const char* description;
  std::function<std::vector<polygon>()> make;
};

}  // namespace

int main(int argc, char** argv) {
  const bench_group groups[] = {
      {"squares", "200,000 separate squares", [] { return separate_squares(500, 400); }},
      {"between", "200,000 squares, one moved between two others",
       [] { return squares_with_one_between(500, 400); }},
      {"grid", "a 500 by 500 grid of one colour", [] { return grid(500, 500); }},
      {"bent", "a 500 by 400 grid of one colour, its rows bent",
       [] { return bent_grid(500, 400); }},
      {"mesh", "a triangulated mesh of 200,000 triangles", [] { return mesh(500, 200); }},
      {"surface", "a 500 by 400 grid of one colour as a surface plot's",
       [] { return surface(500, 400); }},
  };
  std::printf("%-8s %9s %9s %12s %12s %10s  %s\n", "group", "paths", "after", "indexed s",
              "linear s", "ratio", "");
  int first_group = 1;
  bool indexed_only = false;
  if (argc >= 2 && std::strcmp(argv[1], "-i") == 0) {
    indexed_only = true;
    first_group = 2;
  }
  int repeat = 1;
  if (argc >= first_group + 2 && std::strcmp(argv[first_group], "-r") == 0) {
    repeat = std::max(1, std::atoi(argv[first_group + 1]));
    first_group += 2;
  }
  int status = 0;
  for (const bench_group& g : groups) {
    bool wanted = argc == first_group;
    for (int a = first_group; a < argc; ++a)
      wanted = wanted || std::strcmp(argv[a], g.name) == 0;
    if (!wanted)
      continue;
    const std::vector<polygon> group = g.make();
    outcome indexed = merged(group, v3_process);
    for (int r = 1; r < repeat; ++r) {
      const outcome again = merged(group, v3_process);
      indexed.seconds = std::min(indexed.seconds, again.seconds);
      if (again.keys != indexed.keys || again.console_hash != indexed.console_hash)
        indexed.paths = -1;  // shows as a difference below
    }
    if (indexed_only) {
      std::printf("%-8s %9zu %9d %12.3f %12s %10s  %s\n", g.name, group.size(), indexed.paths,
                  indexed.seconds, "-", "-", g.description);
      std::fflush(stdout);
      continue;
    }
    const outcome linear = merged(group, reference::v3_process);
    const bool same = indexed.keys == linear.keys && indexed.paths == linear.paths &&
                      indexed.console_bytes == linear.console_bytes &&
                      indexed.console_hash == linear.console_hash;
    std::printf("%-8s %9zu %9d %12.3f %12.3f %9.0fx  %s%s\n", g.name, group.size(), indexed.paths,
                indexed.seconds, linear.seconds, linear.seconds / indexed.seconds, g.description,
                same ? "" : "  RESULTS DIFFER");
    std::fflush(stdout);
    if (!same)
      status = 1;
  }
  return status;
}
