// Owners that release queue records on every way out of a scope, a fatal stop included. They call
// the explicit operations (destroy, delete); the records themselves stay plain.
#pragma once

#include <memory>

#include "queues/ps_path_queue.h"

namespace tilefuse {

// Releases a queue record made with `new`: its list (destroy), then the record.
struct queue_deleter {
  void operator()(ps_path_queue* queue) const noexcept;
};

using owned_queue = std::unique_ptr<ps_path_queue, queue_deleter>;

// A heap queue with a new, empty list.
owned_queue new_queue();

// Releases a queue on the stack when the scope ends: every stratum of a chain it still heads (a
// stop in the middle of the merge leaves one), then its own list. A queue without a list is left
// as it is, so the owner may be set up before the queue is filled.
class queue_owner {
 public:
  explicit queue_owner(ps_path_queue& queue) : queue_(queue) {}
  queue_owner(const queue_owner&) = delete;
  queue_owner& operator=(const queue_owner&) = delete;
  ~queue_owner();

 private:
  ps_path_queue& queue_;
};

}  // namespace tilefuse
