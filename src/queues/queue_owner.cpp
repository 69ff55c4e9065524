/*
 * Frees queue records together with their lists, unhooking each stratum from the chain before
 * deleting it so the head keeps no dangling link.
 */
#include "queues/queue_owner.h"

namespace tilefuse {

void queue_deleter::operator()(ps_path_queue* queue) const noexcept {
  destroy(*queue);
  delete queue;
}

owned_queue new_queue() {
  owned_queue queue(new ps_path_queue);
  init(*queue);
  return queue;
}

queue_owner::~queue_owner() {
  while (ps_path_queue* stratum = queue_.next_queue) {
    queue_.next_queue = stratum->next_queue;
    queue_deleter()(stratum);
  }
  destroy(queue_);
}

}  // namespace tilefuse
