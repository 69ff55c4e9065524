#include "paths/ps_point.h"

#include <algorithm>
#include <new>

#include "paths/pool.h"

namespace tilefuse {

static_assert(sizeof(void*) != 8 || sizeof(ps_point) == 40,
              "a point should stay at 40 bytes: files hold millions of them");

namespace {

pool<ps_point>& point_pool() {
  static pool<ps_point> records;
  return records;
}

}  // namespace

coordinate_text to_coordinate_text(std::string_view text) {
  coordinate_text field = blank_coordinate_text;
  std::copy_n(text.begin(), std::min(text.size(), field.size()), field.begin());
  return field;
}

std::string_view written_coordinate(const coordinate_text& text) {
  std::size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ')
    --n;
  return std::string_view(text.data(), n);
}

// A record of another size can only be a derived type, which the pool does not hold.
void* ps_point::operator new(std::size_t size) {
  if (size != sizeof(ps_point))
    return ::operator new(size);
  return point_pool().allocate();
}

void ps_point::operator delete(void* record, std::size_t size) noexcept {
  if (size != sizeof(ps_point)) {
    ::operator delete(record);
    return;
  }
  point_pool().release(record);
}

std::size_t ps_point::in_use() {
  return point_pool().in_use();
}

}  // namespace tilefuse
