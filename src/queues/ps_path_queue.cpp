/*
 * Links and unlinks paths behind a head record that stands before the first one, so the first path
 * needs no special case. Each function that changes the links settles `last` and both counts
 * before it returns. init must come first, since the others follow `head`, `last` or a cursor set
 * from them; destroy alone tests for a null `head`.
 */
#include "queues/ps_path_queue.h"

#include "paths/path_output.h"

namespace tilefuse {

void init(ps_path_queue& queue) {
  queue.head = new ps_path;
  queue.last = queue.head;
  queue.n_paths = 0;
  queue.n_points = 0;
}

void add_after_last(ps_path_queue& queue, ps_path*& path) {
  queue.last->next = path;
  queue.last = path;
  ++queue.n_paths;
  queue.n_points += path->n_points;
  path = nullptr;
}

void append_paths(ps_path_queue& queue, ps_path_queue& later) {
  // An empty `later` has `last` on its own head; without this return `queue.last` would land on
  // that head, outside this list.
  if (later.head->next == nullptr)
    return;
  queue.last->next = later.head->next;
  queue.last = later.last;
  queue.n_paths += later.n_paths;
  queue.n_points += later.n_points;
  // Cutting the moved paths off here keeps a destroy of `later` from deleting them.
  later.head->next = nullptr;
  later.last = later.head;
  later.n_paths = 0;
  later.n_points = 0;
}

void move_to_start(ps_path_queue& queue) {
  queue.previous = queue.head;
  queue.current = queue.head->next;
}

void step_forward(ps_path_queue& queue) {
  queue.previous = queue.current;
  queue.current = queue.current->next;
}

namespace {

// Subtracts the size the path has now, so `n_points` stays right only if a queued path keeps its
// point count.
void count_out(ps_path_queue& queue, const ps_path& path) {
  --queue.n_paths;
  queue.n_points -= path.n_points;
}

}  // namespace

void remove_head(ps_path_queue& queue, ps_path*& path) {
  path = queue.head->next;
  queue.head->next = path->next;
  if (queue.last == path)
    queue.last = queue.head;
  path->next = nullptr;
  count_out(queue, *path);
}

void remove_this_path(ps_path_queue& queue, ps_path*& path) {
  path = queue.current;
  queue.previous->next = path->next;
  if (queue.last == path)
    queue.last = queue.previous;
  path->next = nullptr;
  count_out(queue, *path);
  queue.current = nullptr;
  queue.previous = nullptr;
}

bool is_empty(const ps_path_queue& queue) {
  return queue.head->next == nullptr;
}

void output(ps_path_queue& queue, const drawing_tokens& dt, output_unit& unit) {
  queue.current = queue.head;
  while (queue.current->next != nullptr) {
    queue.current = queue.current->next;
    output(*queue.current, dt, unit);
  }
}

void destroy(ps_path_queue& queue) {
  if (queue.head == nullptr)
    return;
  ps_path* path = queue.head->next;
  while (path != nullptr) {
    // Read before the delete, since `path` is gone afterwards.
    ps_path* following = path->next;
    destroy(*path);
    delete path;
    path = following;
  }
  delete queue.head;
  queue.head = nullptr;
  queue.last = nullptr;
  queue.current = nullptr;
  queue.previous = nullptr;
  queue.n_paths = 0;
  queue.n_points = 0;
}

}  // namespace tilefuse
