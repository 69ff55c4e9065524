// Threads that read the chunks of a text ahead of the thread that uses them.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tilefuse {

// Each thread reads the next chunk that no thread has taken, at most `window` chunks beyond the
// last one the user released; the user waits for a chunk before it uses it. Chunk 0 is the
// user's own. A chunk that no thread has begun when the user comes to it is left to the user,
// unless `waits_for_every_chunk`, which makes what the user is handed independent of timing.
class chunks_ahead {
 public:
  // `read(k)` reads chunk k on one of the threads; it must not throw.
  chunks_ahead(std::size_t window, std::function<void(std::size_t)> read,
               bool waits_for_every_chunk = false);
  // Stops the threads; a read in progress is told its chunk is no longer needed.
  ~chunks_ahead();
  chunks_ahead(const chunks_ahead&) = delete;
  chunks_ahead& operator=(const chunks_ahead&) = delete;

  // Starts up to `threads` threads on chunks 1 to `chunks` - 1: fewer, or none, where no more
  // can be had (a limit on the address space). Called once, when `read` can be called.
  void start(std::size_t chunks, unsigned threads);
  bool has_threads() const { return !threads_.empty(); }

  // Chunk k (k >= 1), once read, the user's from then on; false when no thread had begun it and
  // the user is to read it itself.
  bool wait_for(std::size_t k);
  // The user is done with chunk k: the window moves on.
  void release(std::size_t k);

  // The user starts beyond the chunks before k, whose reading may stop early.
  void needed_from(std::size_t k) { needed_from_.store(k, std::memory_order_relaxed); }
  bool needed(std::size_t k) const { return k >= needed_from_.load(std::memory_order_relaxed); }

 private:
  void serve();

  const std::size_t window_;
  const std::function<void(std::size_t)> read_chunk_;
  const bool waits_for_every_chunk_;
  std::size_t chunks_ = 0;
  std::mutex mutex_;
  std::condition_variable room_;  // the window moved, or the threads stop
  std::condition_variable done_;  // a chunk is read
  std::vector<bool> is_read_;     // by chunk, under mutex_
  std::size_t next_ = 1;
  std::size_t used_ = 1;
  bool stopping_ = false;
  std::atomic<std::size_t> needed_from_{1};
  std::vector<std::thread> threads_;
};

}  // namespace tilefuse
