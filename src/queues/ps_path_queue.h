// The paths of one polygon group, in file order, as a singly linked list with a cursor.
#pragma once

#include <cstdint>

#include "paths/ps_path.h"
#include "setup/drawing_tokens.h"
#include "tokens/output_unit.h"

namespace tilefuse {

// The list runs from `head`, a path record that holds no points and is never written or merged,
// through the paths' `next` links; the last path's `next` is null and `last` is always the last
// record (the head when the list is empty), so appending never searches. `n_paths` and
// `n_points` always describe the list: every link and unlink updates them.
//
// Ownership: the queue owns its head and every path on its list, each path its points. A path has
// exactly one owner at a time: a removal hands the path to the caller with its `next` null, and
// add_after_last takes it over and nulls the caller's pointer. A path in no queue has a null
// `next`. The chain links (strata of one group) own nothing.
//
// A walk: move_to_start; while `current` is not null, visit it and step_forward. Taking the
// visited path out with remove_this_path ends the walk; the next one starts with move_to_start.
// The operations check none of their preconditions.
struct ps_path_queue {
  ps_path* head = nullptr;
  ps_path* last = nullptr;
  ps_path* current = nullptr;   // the path visited; null past the end
  ps_path* previous = nullptr;  // the record whose `next` is `current`
  ps_path_queue* next_queue = nullptr;
  ps_path_queue* previous_queue = nullptr;
  std::int32_t n_paths = 0;
  std::int32_t n_points = 0;
};

// Gives the queue a new, empty list (a fresh head) and zero counts. A list held before is not
// released: destroy it first. `current`, `previous` and the chain links are left alone.
void init(ps_path_queue& queue);

// Links `path` (whose `next` must be null) after the last path and takes it over: `path` becomes
// null.
void add_after_last(ps_path_queue& queue, ps_path*& path);

// Moves every path of `later`, in order, after the last path of `queue`: `later` is left with
// its head and no path. `current` and `previous` of both are left alone.
void append_paths(ps_path_queue& queue, ps_path_queue& later);

// Starts a walk: `current` on the first path (null when empty), `previous` on the head.
void move_to_start(ps_path_queue& queue);

// Moves the walk on by one. Needs a non-null `current`.
void step_forward(ps_path_queue& queue);

// Unlinks the first path and hands it out in `path`. Needs a non-empty queue. Leaves `current`
// and `previous` as they are, so a walk of this queue is no longer valid.
void remove_head(ps_path_queue& queue, ps_path*& path);

// Unlinks `current` and hands it out in `path`; `current` and `previous` become null. Needs a
// non-null `current`.
void remove_this_path(ps_path_queue& queue, ps_path*& path);

// Looks at the list itself, not at n_paths.
bool is_empty(const ps_path_queue& queue);

// Writes every path, first to last, with the default layout of the path output. `current` ends
// on the last path (on the head when the queue is empty).
void output(ps_path_queue& queue, const drawing_tokens& dt, output_unit& unit);

// Releases every path with its points, then the head; the four list pointers become null and the
// counts 0. The chain links are left alone. A queue without a head is left as it is.
void destroy(ps_path_queue& queue);

}  // namespace tilefuse
