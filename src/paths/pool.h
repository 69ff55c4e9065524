// A free-list pool for records that are created and released by the million (points, paths).
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <tuple>
#include <utility>
#include <vector>

// Whether AddressSanitizer instruments this build (g++ and clang++ each say so in their own way).
#if defined(__SANITIZE_ADDRESS__)
#define TILEFUSE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TILEFUSE_ASAN 1
#endif
#endif
#ifndef TILEFUSE_ASAN
#define TILEFUSE_ASAN 0
#endif

#if TILEFUSE_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace tilefuse {

// Under AddressSanitizer storage that holds no live record is poisoned, so that a read or write
// through a pointer to a released record is reported; elsewhere these do nothing.
inline void poison(void* storage, std::size_t size) {
#if TILEFUSE_ASAN
  __asan_poison_memory_region(storage, size);
#else
  (void)storage;
  (void)size;
#endif
}

inline void unpoison(void* storage, std::size_t size) {
#if TILEFUSE_ASAN
  __asan_unpoison_memory_region(storage, size);
#else
  (void)storage;
  (void)size;
#endif
}

// Hands out storage for one T at a time. Storage comes in chunks, whose records are handed out in
// address order; a released record goes on a free list and is the next one handed out. A chunk's
// records are touched only as they are handed out, so that a pool that is made but little used
// (one per group arena) costs no more than its records in use. Once every record has been released
// (a group's paths are done with), every chunk but the first goes back to the general heap, so that
// one large group does not leave its storage behind for the rest of the run, while a run of small
// groups costs no trip to the heap; and the first chunk's records are handed out from its start
// again, in address order, where the free list would hand them out in the order they were
// released, each allocation waiting on the load of a link from a line long out of the cache.
// Single-threaded. A record on the free list is poisoned.
//
// With `chunk_records` 0, the first chunk holds 8192 records and every later one fills 2 MB, on a
// boundary of a huge page. The system is not asked to back the chunks with huge pages: such a page
// is resident as soon as its first record is, so each pool being filled would hold up to 2 MB
// more than its records (a run read in slices fills two pools a slice), and the engine's reads all
// over a large group's records were measured no faster on them. Otherwise every chunk holds
// `chunk_records` records.
template <typename T, std::size_t chunk_records = 0>
class pool {
 public:
  pool() = default;
  pool(const pool&) = delete;
  pool& operator=(const pool&) = delete;
  ~pool() {
    for (chunk& c : chunks_)
      unpoison(c.storage.get(), sizeof(slot) * c.records);
  }

  // A released record first, else the next never-used one of the newest chunk.
  void* allocate() {
    slot* s = free_;
    if (s != nullptr) {
      unpoison(s, sizeof(slot));
      free_ = s->next;
    } else {
      if (unused_ == unused_end_)
        add_chunk();
      s = unused_++;
      unpoison(s, sizeof(slot));
    }
    ++in_use_;
    return s->storage;
  }

  void release(void* record) noexcept {
    if (record == nullptr)
      return;
    slot* s = reinterpret_cast<slot*>(record);
    s->next = free_;
    free_ = s;
    poison(s, sizeof(slot));
    if (--in_use_ == 0)
      keep_first_chunk();
  }

  // Records handed out and not yet released.
  std::size_t in_use() const { return in_use_; }

  // Takes over the storage of `other` (filled on another thread, say) with its records, in use or
  // released, so that a record either handed out is released here; `other` is left as a new pool.
  // Of the two runs of never-used records the longer one is handed out next; the other one is
  // never handed out, and the whole pages it spans go back to the system, so that pools filled
  // apart and joined hold little more than one pool filled alone would.
  void adopt(pool& other) {
    make_room_for(other);
    adopt_with_room(other);
  }

  // Makes adopt_with_room(other) unable to fail.
  void make_room_for(const pool& other) { chunks_.reserve(chunks_.size() + other.chunks_.size()); }

  void adopt_with_room(pool& other) noexcept {
    if (other.unused_end_ - other.unused_ > unused_end_ - unused_) {
      std::swap(unused_, other.unused_);
      std::swap(unused_end_, other.unused_end_);
    }
    give_back(other.unused_, other.unused_end_);
    if (other.free_ != nullptr) {
      slot* tail = other.free_;
      for (;;) {
        unpoison(tail, sizeof(slot));
        slot* next = tail->next;
        if (next == nullptr)
          break;
        poison(tail, sizeof(slot));
        tail = next;
      }
      tail->next = free_;
      poison(tail, sizeof(slot));
      free_ = other.free_;
    }
    for (chunk& c : other.chunks_)
      chunks_.push_back(std::move(c));
    in_use_ += other.in_use_;
    other.chunks_.clear();
    other.free_ = nullptr;
    other.unused_ = nullptr;
    other.unused_end_ = nullptr;
    other.in_use_ = 0;
  }

  // The whole pages of the never-used records go back to the system, as adopt gives back the run
  // it passes over; they are still handed out, and read as zeros when touched again. For a pool
  // filled apart that waits to be adopted, where the system backs its chunks with huge pages of
  // its own accord, each resident once its first record is.
  void give_back_unused() noexcept { give_back(unused_, unused_end_); }

  // Chunks of storage held.
  std::size_t chunks() const { return chunks_.size(); }

 private:
  union slot {
    slot* next;
    alignas(T) std::byte storage[sizeof(T)];
  };
  static_assert(alignof(slot) <= alignof(std::max_align_t));

  static constexpr std::size_t huge_page = std::size_t{2} << 20;

  struct release_chunk {
    void operator()(slot* storage) const noexcept { std::free(storage); }
  };
  struct chunk {
    std::unique_ptr<slot[], release_chunk> storage;
    std::size_t records;
  };

  static std::size_t records_of_chunk(std::size_t index) {
    if constexpr (chunk_records != 0)
      return chunk_records;
    return index == 0 ? 8192 : huge_page / sizeof(slot);
  }

  // Only when no record is live: every record of the first chunk is then as good as never used.
  void keep_first_chunk() noexcept {
    for (chunk& c : chunks_)
      unpoison(c.storage.get(), sizeof(slot) * c.records);
    chunks_.resize(1);
    free_ = nullptr;
    hand_out(chunks_.front());
  }

  void add_chunk() {
    const std::size_t records = records_of_chunk(chunks_.size());
    const std::size_t bytes = sizeof(slot) * records;
    void* storage = nullptr;
    if (bytes >= huge_page) {
      const std::size_t rounded = (bytes + huge_page - 1) / huge_page * huge_page;
      storage = std::aligned_alloc(huge_page, rounded);
    } else {
      storage = std::malloc(bytes);
    }
    if (storage == nullptr)
      throw std::bad_alloc();
    chunks_.push_back(
        chunk{std::unique_ptr<slot[], release_chunk>(static_cast<slot*>(storage)), records});
    hand_out(chunks_.back());
  }

  // Records that are never handed out: the pages that hold nothing else become empty again (a
  // hint: they stay as they are where the system declines). Touched again, they read as zeros.
  static void give_back(slot* begin, slot* end) noexcept {
    static const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    if (end - begin <= 0)
      return;
    std::byte* from = reinterpret_cast<std::byte*>(begin);
    std::byte* to = reinterpret_cast<std::byte*>(end);
    const std::size_t into_page = reinterpret_cast<std::uintptr_t>(from) % page;
    if (into_page != 0)
      from += std::min(page - into_page, static_cast<std::size_t>(to - from));
    to -= reinterpret_cast<std::uintptr_t>(to) % page;
    if (to > from)
      madvise(from, static_cast<std::size_t>(to - from), MADV_DONTNEED);
  }

  // Makes the chunk's records the never-used ones, handed out from its start.
  void hand_out(chunk& c) noexcept {
    unused_ = c.storage.get();
    unused_end_ = unused_ + c.records;
    poison(c.storage.get(), sizeof(slot) * c.records);
  }

  std::vector<chunk> chunks_;
  slot* free_ = nullptr;
  slot* unused_ = nullptr;  // the never-used records of the newest chunk, up to unused_end_
  slot* unused_end_ = nullptr;
  std::size_t in_use_ = 0;
};

// Under AddressSanitizer the records come from the general heap one by one instead: its quarantine
// keeps a released record unused for a while, and its leak check sees a record that is never
// released, neither of which a pool can offer.
template <typename T>
class heap_records {
 public:
  void* allocate() {
    void* record = ::operator new(sizeof(T));
    ++in_use_;
    return record;
  }

  void release(void* record) noexcept {
    if (record == nullptr)
      return;
    ::operator delete(record);
    --in_use_;
  }

  std::size_t in_use() const { return in_use_; }

  // Records come from the general heap, so only the count moves.
  void adopt(heap_records& other) noexcept { adopt_with_room(other); }
  void give_back_unused() noexcept {}
  void make_room_for(const heap_records&) noexcept {}
  void adopt_with_room(heap_records& other) noexcept {
    in_use_ += other.in_use_;
    other.in_use_ = 0;
  }

 private:
  std::size_t in_use_ = 0;
};

#if TILEFUSE_ASAN
template <typename T>
using record_source = heap_records<T>;
#else
template <typename T>
using record_source = pool<T>;
#endif

// The records of T that `pooled<T>` uses on this thread while a record_arena is in force; null:
// the process-wide ones.
template <typename T>
inline constinit thread_local record_source<T>* arena_records = nullptr;

// Records of T that were still in use when the arena holding them was closed: a leak, counted so
// that pooled<T>::in_use() still shows it.
template <typename T>
inline std::atomic<std::size_t> records_left_in_arenas{0};

// A base that makes `new T` and `delete p` take their storage from one pool of T records, so
// creating and releasing a record costs no trip to the general heap. A record of another size can
// only be a derived type, which the pool does not hold. The pool is the process-wide one, used by
// one thread, unless an arena is in force on the calling thread (below).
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

  // Records created and not yet released (for leak checks): those of the pool in use on this
  // thread, and those left in closed arenas.
  static std::size_t in_use() {
    return records().in_use() + records_left_in_arenas<T>.load(std::memory_order_relaxed);
  }

 private:
  static record_source<T>& records() {
    if (record_source<T>* in_force = arena_records<T>)
      return *in_force;
    static record_source<T> the_records;
    return the_records;
  }
};

// Storage of its own for the records of one piece of work that moves between threads (a group
// read on one thread and merged on another): one pool of each type, which the thread that puts
// the arena in force uses alone. Every record must be released in the arena it came from. An
// arena kept for the next piece of work keeps its first chunks, as a pool does.
template <typename... T>
class record_arena {
 public:
  record_arena() = default;
  record_arena(const record_arena&) = delete;
  record_arena& operator=(const record_arena&) = delete;
  ~record_arena() {
    (records_left_in_arenas<T>.fetch_add(std::get<record_source<T>>(sources_).in_use(),
                                         std::memory_order_relaxed),
     ...);
  }

  // Records of every type created and not yet released.
  std::size_t in_use() const { return (std::get<record_source<T>>(sources_).in_use() + ...); }

  // As pool::give_back_unused, for every type.
  void give_back_unused() noexcept {
    (std::get<record_source<T>>(sources_).give_back_unused(), ...);
  }

  // Takes over every record of `other`, as pool::adopt does, so that they are released here;
  // neither arena may be in force on another thread meanwhile. Where it fails (out of memory),
  // it takes over none.
  void adopt(record_arena& other) {
    (std::get<record_source<T>>(sources_).make_room_for(std::get<record_source<T>>(other.sources_)),
     ...);
    (std::get<record_source<T>>(sources_).adopt_with_room(
         std::get<record_source<T>>(other.sources_)),
     ...);
  }

 private:
  template <typename... U>
  friend class arena_in_force;
  std::tuple<record_source<T>...> sources_;
};

// While alive, `new` and `delete` of the arena's record types on this thread use the arena's
// pools; the pools in force before come back at the end.
template <typename... T>
class arena_in_force {
 public:
  explicit arena_in_force(record_arena<T...>& arena) : before_(arena_records<T>...) {
    ((arena_records<T> = &std::get<record_source<T>>(arena.sources_)), ...);
  }
  ~arena_in_force() {
    std::apply([](auto*... before) { ((arena_records<T> = before), ...); }, before_);
  }
  arena_in_force(const arena_in_force&) = delete;
  arena_in_force& operator=(const arena_in_force&) = delete;

 private:
  std::tuple<record_source<T>*...> before_;
};

}  // namespace tilefuse
