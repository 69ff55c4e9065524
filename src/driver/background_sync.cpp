/*
 * Passes requests to one worker thread through flags under a mutex: the first request() starts the
 * thread, serve() syncs, and finish() joins it before reading the error.
 */
#include "driver/background_sync.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace tilefuse {

void background_sync::request() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (finishing_ || cannot_start_)
      return;
    requested_ = true;
    if (!thread_.joinable()) {
      try {
        thread_ = std::thread([this] { serve(); });
      } catch (const std::system_error&) {
        cannot_start_ = true;
        requested_ = false;
        return;
      }
    }
  }
  wake_.notify_one();
}

int background_sync::finish() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    finishing_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable())
    thread_.join();
  return error_;
}

void background_sync::serve() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return requested_ || finishing_; });
    // A pending request goes before finishing_, so it is still synced before the thread ends.
    if (!requested_)
      return;
    // Cleared before the unlocked sync, so a request made meanwhile brings another.
    requested_ = false;
    lock.unlock();
    const int error = ::fdatasync(fd_) == 0 || errno == EINVAL ? 0 : errno;
    lock.lock();
    if (error_ == 0)
      error_ = error;
  }
}

}  // namespace tilefuse
