// A free-list pool for records that are created and released by the million (points, paths).
#pragma once

#include <cstddef>
#include <memory>
#include <new>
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

// A base that makes `new T` and `delete p` take their storage from one pool of T records, so
// creating and releasing a record costs no trip to the general heap. A record of another size can
// only be a derived type, which the pool does not hold.
template <typename T>
struct pooled {
  static void* operator new(std::size_t size) {
    if (size != sizeof(T))
      return ::operator new(size);
    return records().allocate();
  }

  static void operator delete(void* record, std::size_t size) noexcept {
    if (size != sizeof(T)) {
      ::operator delete(record);
      return;
    }
    records().release(record);
  }

  // Records created and not yet released (for leak checks).
  static std::size_t in_use() { return records().in_use(); }

 private:
  static pool<T>& records() {
    static pool<T> the_pool;
    return the_pool;
  }
};

}  // namespace tilefuse
