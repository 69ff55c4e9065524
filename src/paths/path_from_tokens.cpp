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

// Both forms of tokens_to_ps_path feed their pairs through one builder, so that they cannot
// differ in anything but how they find the tokens. The points are chained through `next` while
// they are read; closing the ring waits for the last.
class path_builder {
 public:
  explicit path_builder(ps_path& path) : path_(path) {
    path.n_points = 0;
    path.current = nullptr;
    path.next = nullptr;
  }

  // Adds the point of the pair; on an unusable coordinate releases the points and names it.
  std::optional<unusable_coordinate> add(const token& x_token, const token& y_token) {
    std::optional<std::int32_t> x = coordinate_key(x_token.text);
    std::optional<std::int32_t> y = x ? coordinate_key(y_token.text) : std::nullopt;
    if (!x || !y) {
      finish();
      destroy(path_);
      const token& bad = x ? y_token : x_token;
      return unusable_coordinate{bad.text, bad.line_number};
    }
    ps_point* point = new ps_point;
    point->x = *x;
    point->y = *y;
    point->x_text = to_coordinate_text(x_token.text);
    point->y_text = to_coordinate_text(y_token.text);
    if (first_ == nullptr) {
      path_.x_min = path_.x_max = point->x;
      path_.y_min = path_.y_max = point->y;
    } else {
      widen_box(path_, *point);
    }
    append(point);
    ++path_.n_points;
    return std::nullopt;
  }

  // Closes the ring; `current` on the last point.
  void finish() {
    if (first_ == nullptr)
      return;
    last_->next = first_;
    first_->previous = last_;
    path_.current = last_;
  }

 private:
  void append(ps_point* point) {
    if (last_ == nullptr)
      first_ = point;
    else
      last_->next = point;
    point->previous = last_;
    last_ = point;
  }

  ps_path& path_;
  ps_point* first_ = nullptr;
  ps_point* last_ = nullptr;
};

}  // namespace

std::optional<unusable_coordinate> tokens_to_ps_path(const token_list& list, token_position from,
                                                     token_position to, ps_path& path) {
  path_builder builder(path);
  token_position at = from;
  token x_token;
  token y_token;
  while (at < to && list.next_token(at, x_token)) {
    if (!is_number(x_token))
      continue;
    if (!list.next_token(at, y_token))
      break;  // a lone x at the very end of the list makes no point
    if (std::optional<unusable_coordinate> bad = builder.add(x_token, y_token))
      return bad;
  }
  builder.finish();
  return std::nullopt;
}

std::optional<unusable_coordinate> tokens_to_ps_path(std::span<const token> tokens, ps_path& path) {
  path_builder builder(path);
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (!is_number(tokens[i]))
      continue;
    if (i + 1 == tokens.size())
      break;
    if (std::optional<unusable_coordinate> bad = builder.add(tokens[i], tokens[i + 1]))
      return bad;
    ++i;
  }
  builder.finish();
  return std::nullopt;
}

}  // namespace tilefuse
