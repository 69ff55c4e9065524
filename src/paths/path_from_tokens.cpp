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

}  // namespace

path_reader::path_reader(ps_path& path, const char* text_end) : path_(path), text_end_(text_end) {
  path.n_points = 0;
  path.current = nullptr;
  path.next = nullptr;
}

// On an unusable coordinate the points read so far are released. The x is a number: only a
// number begins a pair.
void path_reader::add_point(std::string_view y_text, bool y_number, std::int32_t y_line_number) {
  if (unusable_)
    return;
  std::int32_t x = 0;
  std::int32_t y = 0;
  coordinate_text x_coordinate_text;
  coordinate_text y_coordinate_text;
  const bool x_usable = read(x_text_, true, x, x_coordinate_text);
  if (!x_usable || !read(y_text, y_number, y, y_coordinate_text)) {
    close_ring();
    destroy(path_);
    unusable_ = x_usable ? unusable_coordinate{y_text, y_line_number}
                         : unusable_coordinate{x_text_, x_line_number_};
    return;
  }
  ps_point* point = new ps_point;
  point->x = x;
  point->y = y;
  point->x_text = x_coordinate_text;
  point->y_text = y_coordinate_text;
  if (first_ == nullptr) {
    path_.x_min = path_.x_max = point->x;
    path_.y_min = path_.y_max = point->y;
  } else {
    widen_box(path_, *point);
  }
  if (last_ == nullptr)
    first_ = point;
  else
    last_->next = point;
  point->previous = last_;
  last_ = point;
  ++path_.n_points;
}

bool path_reader::read(std::string_view t, bool number, std::int32_t& key,
                       coordinate_text& text) const {
  if (text_end_ != nullptr && number)
    return read_number_coordinate(t, text_end_, key, text);
  return read_coordinate(t, key, text);
}

std::optional<unusable_coordinate> path_reader::finish() {
  if (!unusable_)
    close_ring();
  return unusable_;
}

void path_reader::close_ring() {
  if (first_ == nullptr)
    return;
  last_->next = first_;
  first_->previous = last_;
  path_.current = last_;
}

// All forms of reading a path go through path_reader, so that they cannot differ in anything but
// how they find the tokens.
std::optional<unusable_coordinate> tokens_to_ps_path(const token_list& list, token_position from,
                                                     token_position to, ps_path& path) {
  path_reader reader(path, list.text().data() + list.text().size());
  token_position at = from;
  token x_token;
  token y_token;
  while (at < to && list.next_token(at, x_token)) {
    if (!is_number(x_token))
      continue;
    if (!list.next_token(at, y_token))
      break;  // a lone x at the very end of the list makes no point
    reader.take(x_token);
    reader.take(y_token);
  }
  return reader.finish();
}

std::optional<unusable_coordinate> tokens_to_ps_path(std::span<const token> tokens, ps_path& path) {
  path_reader reader(path);
  for (const token& t : tokens)
    reader.take(t);
  return reader.finish();
}

}  // namespace tilefuse
