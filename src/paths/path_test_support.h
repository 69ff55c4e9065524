// Helpers for the tests of paths and queues: paths from text or keys, rings as text.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "paths/path_from_tokens.h"
#include "paths/ps_path.h"
#include "tokens/token_list.h"

namespace tilefuse::testing {

// The position after the list's last token.
inline token_position end_of(const token_list& list) {
  token_position at = list.front();
  token t;
  while (list.next_token(at, t)) {
  }
  return at;
}

// The path of every coordinate pair in `text`, as built from tokens (not cleaned).
inline ps_path* path_from_text(const std::string& text) {
  token_list list(text);
  list.condense_null_tokens();
  ps_path* path = new ps_path;
  tokens_to_ps_path(list, list.front(), end_of(list), *path);
  return path;
}

// A ring of the given keys in order, `current` on the last, texts the keys in decimal.
inline ps_path* path_from_keys(const std::vector<std::pair<std::int32_t, std::int32_t>>& keys) {
  ps_path* path = new ps_path;
  ps_point* first = nullptr;
  ps_point* last = nullptr;
  for (auto [x, y] : keys) {
    ps_point* point = new ps_point;
    point->x = x;
    point->y = y;
    point->x_text = to_coordinate_text(std::to_string(x));
    point->y_text = to_coordinate_text(std::to_string(y));
    if (first == nullptr)
      first = point;
    else
      last->next = point;
    point->previous = last;
    last = point;
    ++path->n_points;
  }
  if (first != nullptr) {
    last->next = first;
    first->previous = last;
    path->current = last;
  }
  return path;
}

// The points' texts from `current` along `next`, "x y" joined by ", ".
inline std::string ring_text(const ps_path& path) {
  std::string text;
  const ps_point* point = path.current;
  for (std::int32_t i = 0; i < path.n_points; ++i, point = point->next) {
    if (i > 0)
      text += ", ";
    text += std::string(written_coordinate(point->x_text)) + " " +
            std::string(written_coordinate(point->y_text));
  }
  return text;
}

// Whether the ring invariant holds: both links agree at every point, and n_points steps along
// `next` come back to `current`.
inline bool ring_is_closed(const ps_path& path) {
  if (path.n_points == 0)
    return path.current == nullptr;
  const ps_point* point = path.current;
  for (std::int32_t i = 0; i < path.n_points; ++i, point = point->next) {
    if (point->next->previous != point || point->previous->next != point)
      return false;
    if (i > 0 && point == path.current)
      return false;
  }
  return point == path.current;
}

// Destroys the path and releases the record.
inline void release(ps_path* path) {
  destroy(*path);
  delete path;
}

}  // namespace tilefuse::testing
