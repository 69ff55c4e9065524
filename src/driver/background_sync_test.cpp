/*
 * Runs the worker thread on a closed descriptor, a pipe and a temporary file, and checks the error
 * number that finish() returns.
 */
#include "driver/background_sync.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace tilefuse {
namespace {

TEST(BackgroundSync, KeepsTheFirstFailureForTheEnd) {
  const int fd = ::open("/dev/null", O_WRONLY);
  ASSERT_GE(fd, 0);
  ::close(fd);  // every sync of it now fails
  background_sync sync(fd);
  sync.request();
  sync.request();
  EXPECT_EQ(sync.finish(), EBADF);
  // The thread is already joined, so this call just returns the kept error again.
  EXPECT_EQ(sync.finish(), EBADF);
}

TEST(BackgroundSync, WhatCannotBeSyncedIsNoFailure) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  {
    background_sync sync(ends[1]);
    // fdatasync refuses a pipe with EINVAL, which serve() turns into 0.
    sync.request();
    EXPECT_EQ(sync.finish(), 0);
  }
  ::close(ends[0]);
  ::close(ends[1]);
}

TEST(BackgroundSync, SyncsAFileWhileItIsWrittenAndIgnoresRequestsOnceFinished) {
  char name[] = "/tmp/tilefuse_sync_XXXXXX";
  const int fd = ::mkstemp(name);
  ASSERT_GE(fd, 0);
  const std::string block(1 << 16, 'x');
  {
    background_sync sync(fd);
    for (int i = 0; i < 64; ++i) {
      ASSERT_EQ(::write(fd, block.data(), block.size()), static_cast<ssize_t>(block.size()));
      sync.request();
    }
    EXPECT_EQ(sync.finish(), 0);
    // Returns at the finishing_ test, so no second thread is started.
    sync.request();
    EXPECT_EQ(sync.finish(), 0);
  }
  // 64 blocks of 65536 bytes make 4194304, the file's expected length.
  EXPECT_EQ(::lseek(fd, 0, SEEK_END), 64 * static_cast<off_t>(block.size()));
  ::close(fd);
  ::unlink(name);
}

}  // namespace
}  // namespace tilefuse
