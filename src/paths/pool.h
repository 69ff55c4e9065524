// A free-list pool for records that are created and released by the million (points, paths).
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace tilefuse {

// Hands out storage for one T at a time. Storage comes in chunks of `chunk_records` records and
// is never given back to the system while the pool lives; a released record goes on a free list
// and is the next one handed out. Single-threaded.
template <typename T, std::size_t chunk_records = 8192>
class pool {
 public:
  pool() = default;
  pool(const pool&) = delete;
  pool& operator=(const pool&) = delete;

  void* allocate() {
    if (free_ == nullptr)
      add_chunk();
    slot* s = free_;
    free_ = s->next;
    ++in_use_;
    return s->storage;
  }

  void release(void* record) noexcept {
    if (record == nullptr)
      return;
    slot* s = reinterpret_cast<slot*>(record);
    s->next = free_;
    free_ = s;
    --in_use_;
  }

  // Records handed out and not yet released.
  std::size_t in_use() const { return in_use_; }

 private:
  union slot {
    slot* next;
    alignas(T) std::byte storage[sizeof(T)];
  };

  // Links the new chunk's records so that they are handed out in address order.
  void add_chunk() {
    chunks_.push_back(std::unique_ptr<slot[]>(new slot[chunk_records]));
    slot* chunk = chunks_.back().get();
    for (std::size_t i = chunk_records; i-- > 0;) {
      chunk[i].next = free_;
      free_ = &chunk[i];
    }
  }

  std::vector<std::unique_ptr<slot[]>> chunks_;
  slot* free_ = nullptr;
  std::size_t in_use_ = 0;
};

}  // namespace tilefuse
