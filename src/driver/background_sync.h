// Syncing a file that is still being written, on a thread of its own.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

namespace tilefuse {

// The sync before a written file is put in place waits for every block the file system has yet
// to write and to record, and for a file of a few hundred megabytes that takes a large share of
// the run when it all comes at the end. Syncing what has been written so far on another thread,
// while the rest is still being made, leaves the last sync only what came after.
//
// request() returns at once; requests made while a sync runs are served by one more sync. A
// failed sync is kept, since a later sync of the file need not report it again: finish() gives
// the first failure's error number. A file system that cannot sync (EINVAL) is no failure. When
// no thread can be started the file is simply synced at the end, as without this.
class background_sync {
 public:
  explicit background_sync(int fd) : fd_(fd) {}
  ~background_sync() { finish(); }
  background_sync(const background_sync&) = delete;
  background_sync& operator=(const background_sync&) = delete;

  void request();

  // Waits for the syncs requested and stops the thread; the error number of the first sync that
  // failed, or 0. Later requests are ignored.
  int finish();

 private:
  void serve();

  const int fd_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool requested_ = false;
  bool finishing_ = false;
  bool cannot_start_ = false;
  int error_ = 0;
  std::thread thread_;
};

}  // namespace tilefuse
