#include "paths/path_from_tokens.h"

#include "paths/coordinate_key.h"

namespace tilefuse {
namespace {

void widen_box(ps_path& path, const ps_point& point) {
  if (point.x < path.x_min)
    path.x_min = point.x;
  else if (point.x > path.x_max)
    path.x_max = point.x;
  if (point.y < path.y_min)
    path.y_min = point.y;
  else if (point.y > path.y_max)
    path.y_max = point.y;
}

// The points are chained through `next` while they are read; closing the ring waits for the last.
struct open_chain {
  ps_point* first = nullptr;
  ps_point* last = nullptr;

  void append(ps_point* point) {
    if (last == nullptr)
      first = point;
    else
      last->next = point;
    point->previous = last;
    last = point;
  }

  void close_into(ps_path& path) {
    if (first == nullptr)
      return;
    last->next = first;
    first->previous = last;
    path.current = last;
  }
};

}  // namespace

std::optional<unusable_coordinate> tokens_to_ps_path(const token_list& list, token_position from,
                                                     token_position to, ps_path& path) {
  path.n_points = 0;
  path.current = nullptr;
  path.next = nullptr;
  open_chain chain;
  token_position at = from;
  token x_token;
  token y_token;
  while (at < to && list.next_token(at, x_token)) {
    if (x_token.kind != number_token)
      continue;
    if (!list.next_token(at, y_token))
      break;  // a lone x at the very end of the list makes no point
    std::optional<std::int32_t> x = coordinate_key(x_token.text);
    std::optional<std::int32_t> y = x ? coordinate_key(y_token.text) : std::nullopt;
    if (!x || !y) {
      chain.close_into(path);
      destroy(path);
      const token& bad = x ? y_token : x_token;
      return unusable_coordinate{bad.text, bad.line_number};
    }
    ps_point* point = new ps_point;
    point->x = *x;
    point->y = *y;
    point->x_text = to_coordinate_text(x_token.text);
    point->y_text = to_coordinate_text(y_token.text);
    if (chain.first == nullptr) {
      path.x_min = path.x_max = point->x;
      path.y_min = path.y_max = point->y;
    } else {
      widen_box(path, *point);
    }
    chain.append(point);
    ++path.n_points;
  }
  chain.close_into(path);
  return std::nullopt;
}

}  // namespace tilefuse
