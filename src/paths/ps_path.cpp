#include "paths/ps_path.h"

namespace tilefuse {

static_assert(sizeof(void*) != 8 || sizeof(ps_path) == 40,
              "a path should stay at 40 bytes: a group may hold millions of them");

void step_back(ps_path& path) {
  path.current = path.current->previous;
}

// Walking backwards and swapping each point's two links once turns the whole ring round and
// ends where it began.
void reverse(ps_path& path) {
  for (std::int32_t i = 0; i < path.n_points; ++i) {
    ps_point* point = path.current;
    ps_point* before = point->previous;
    point->previous = point->next;
    point->next = before;
    path.current = before;
  }
}

// Opening the ring first turns it into a list that ends in null, so the release walk needs no
// count.
void destroy(ps_path& path) {
  if (path.current == nullptr)
    return;
  path.current->previous->next = nullptr;
  ps_point* point = path.current;
  while (point != nullptr) {
    ps_point* following = point->next;
    delete point;
    --path.n_points;
    point = following;
  }
  path.current = nullptr;
}

}  // namespace tilefuse
