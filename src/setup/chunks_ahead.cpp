/*
 * Shares chunks between reading threads and the user through one counter, next_, so that a chunk
 * is taken by one of them only. A thread takes a number under the mutex, reads without holding it,
 * then marks is_read_, which wait_for waits on. The user's release raises used_ and so lets
 * threads take later chunks.
 */
#include "setup/chunks_ahead.h"

#include <cstdint>
#include <new>
#include <system_error>
#include <utility>

namespace tilefuse {

chunks_ahead::chunks_ahead(std::size_t window, std::function<void(std::size_t)> read,
                           bool waits_for_every_chunk)
    : window_(window),
      read_chunk_(std::move(read)),
      waits_for_every_chunk_(waits_for_every_chunk) {}

chunks_ahead::~chunks_ahead() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  // Makes needed() false for the chunks being read, so a read that polls it can return early and
  // join need not wait for the whole chunk.
  needed_from_.store(SIZE_MAX, std::memory_order_relaxed);
  room_.notify_all();
  for (std::thread& t : threads_)
    t.join();
}

void chunks_ahead::start(std::size_t chunks, unsigned threads) {
  chunks_ = chunks;
  is_read_.assign(chunks, false);
  try {
    threads_.reserve(threads);
    for (unsigned i = 0; i < threads; ++i)
      threads_.emplace_back([this] { serve(); });
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
}

bool chunks_ahead::wait_for(std::size_t k) {
  std::unique_lock lock(mutex_);
  if (next_ == k && !waits_for_every_chunk_) {
    ++next_;
    return false;
  }
  done_.wait(lock, [&] { return is_read_[k]; });
  return true;
}

void chunks_ahead::release(std::size_t k) {
  {
    std::lock_guard lock(mutex_);
    used_ = k + 1;
  }
  room_.notify_all();
}

void chunks_ahead::serve() {
  for (;;) {
    std::size_t k = 0;
    {
      std::unique_lock lock(mutex_);
      // With window_ 3 and used_ 1, chunks 1 to 3 may be taken; chunk 4 has to wait for
      // release(1).
      room_.wait(lock, [&] { return stopping_ || next_ == chunks_ || next_ < used_ + window_; });
      if (stopping_ || next_ == chunks_)
        return;
      k = next_++;
    }
    read_chunk_(k);
    {
      std::lock_guard lock(mutex_);
      is_read_[k] = true;
    }
    done_.notify_all();
  }
}

}  // namespace tilefuse
