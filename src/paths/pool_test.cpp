#include "paths/pool.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

#include "paths/ps_path.h"
#include "paths/ps_point.h"

namespace tilefuse {
namespace {

struct record {
  double value;
  char tag;
};

TEST(Pool, HandsOutDistinctAlignedRecordsAcrossChunksAndReusesReleasedOnes) {
  pool<record, 4> records;  // small chunks so the test crosses several
  std::vector<void*> taken;
  for (int i = 0; i < 10; ++i)
    taken.push_back(records.allocate());
  EXPECT_EQ(records.in_use(), 10u);
  std::set<void*> distinct(taken.begin(), taken.end());
  EXPECT_EQ(distinct.size(), taken.size());
  for (void* p : taken)
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignof(record), 0u);

  records.release(taken[3]);
  records.release(taken[7]);
  records.release(nullptr);
  EXPECT_EQ(records.in_use(), 8u);
  std::set<void*> again = {records.allocate(), records.allocate()};
  EXPECT_EQ(again, (std::set<void*>{taken[3], taken[7]}));
  EXPECT_EQ(records.in_use(), 10u);
}

TEST(Pool, GivesAllButItsFirstChunkBackOnceEveryRecordIsReleased) {
  pool<record, 4> records;
  std::vector<void*> taken;
  for (int i = 0; i < 9; ++i)
    taken.push_back(records.allocate());
  EXPECT_EQ(records.chunks(), 3u);
  for (std::size_t i = 0; i + 1 < taken.size(); ++i)
    records.release(taken[i]);
  EXPECT_EQ(records.chunks(), 3u);  // one record is still live
  records.release(taken.back());
  EXPECT_EQ(records.in_use(), 0u);
  EXPECT_EQ(records.chunks(), 1u);
  // The first chunk's records are handed out again, and then a new chunk's.
  std::set<void*> again;
  for (int i = 0; i < 4; ++i)
    again.insert(new (records.allocate()) record{2.5, 'b'});
  EXPECT_EQ(again, (std::set<void*>(taken.begin(), taken.begin() + 4)));
  EXPECT_EQ(records.chunks(), 1u);
  void* fifth = records.allocate();
  EXPECT_EQ(records.chunks(), 2u);
  records.release(fifth);
  for (void* p : again)
    records.release(p);
  EXPECT_EQ(records.chunks(), 1u);
}

// A pool that never grew past its first chunk starts that chunk again in address order, not in
// the order its records were released.
TEST(Pool, HandsOutItsRecordsInAddressOrderAgainOnceEveryRecordIsReleased) {
  pool<record, 8> records;
  std::vector<void*> taken;
  for (int i = 0; i < 5; ++i)
    taken.push_back(records.allocate());
  for (std::size_t i : {3u, 0u, 4u, 1u, 2u})
    records.release(taken[i]);
  EXPECT_EQ(records.chunks(), 1u);
  for (void* expected : taken)
    EXPECT_EQ(records.allocate(), expected);
  // With one record still live the free list holds, last released first.
  records.release(taken[1]);
  records.release(taken[3]);
  EXPECT_EQ(records.allocate(), taken[3]);
  EXPECT_EQ(records.allocate(), taken[1]);
  for (void* p : taken)
    records.release(p);
}

// The default chunks: a small first one, then chunks of a huge page each, given back like any.
TEST(Pool, DefaultChunksGrowToHugePagesAndGoBackOnceEveryRecordIsReleased) {
  pool<record> records;
  const std::size_t per_huge_chunk = (std::size_t{2} << 20) / sizeof(record);
  std::vector<record*> taken;
  for (std::size_t i = 0; i < 8192 + per_huge_chunk + 1; ++i) {
    taken.push_back(static_cast<record*>(records.allocate()));
    taken.back()->value = static_cast<double>(i);
  }
  EXPECT_EQ(records.chunks(), 3u);
  for (std::size_t i = 0; i < taken.size(); i += 97)
    ASSERT_EQ(taken[i]->value, static_cast<double>(i));
  // The second chunk starts a huge page, and its records follow one another.
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(taken[8192]) % (std::uintptr_t{2} << 20), 0u);
  EXPECT_EQ(taken[8193], taken[8192] + 1);
  for (record* r : taken)
    records.release(r);
  EXPECT_EQ(records.chunks(), 1u);
}

// A pool that takes over another's storage hands out the released records of both first, then
// the longer run of never-used ones, and every record of either goes back to it.
TEST(Pool, AdoptsTheStorageAndRecordsOfAnother) {
  pool<record, 4> mine;
  pool<record, 4> other;
  std::vector<void*> taken;
  for (int i = 0; i < 6; ++i)  // two chunks, two records never used
    taken.push_back(mine.allocate());
  std::vector<void*> others;
  for (int i = 0; i < 9; ++i)  // three chunks, three records never used
    others.push_back(other.allocate());
  mine.release(taken[2]);
  other.release(others[0]);
  other.release(others[5]);
  mine.adopt(other);
  EXPECT_EQ(mine.in_use(), 12u);
  EXPECT_EQ(mine.chunks(), 5u);
  EXPECT_EQ(other.in_use(), 0u);
  EXPECT_EQ(other.chunks(), 0u);

  std::set<void*> released;
  for (int i = 0; i < 3; ++i)
    released.insert(mine.allocate());
  EXPECT_EQ(released, (std::set<void*>{taken[2], others[0], others[5]}));
  record* const after_last_other = static_cast<record*>(others[8]) + 1;
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(mine.allocate(), after_last_other + i);
  EXPECT_EQ(mine.chunks(), 5u);
  void* beyond = mine.allocate();  // mine's own two never-used records are passed over
  EXPECT_EQ(mine.chunks(), 6u);
  EXPECT_EQ(std::find(taken.begin(), taken.end(), beyond), taken.end());

  for (void* p : released)
    mine.release(p);
  for (int i = 0; i < 3; ++i)
    mine.release(after_last_other + i);
  mine.release(beyond);
  for (std::size_t i : {1u, 2u, 3u, 4u, 6u, 7u, 8u})
    mine.release(others[i]);
  for (std::size_t i : {0u, 1u, 3u, 4u, 5u})
    mine.release(taken[i]);
  EXPECT_EQ(mine.in_use(), 0u);
  EXPECT_EQ(mine.chunks(), 1u);

  // The other pool starts over as a new one.
  void* fresh = other.allocate();
  EXPECT_EQ(other.chunks(), 1u);
  other.release(fresh);
}

// The default chunks: the never-used records passed over lie in pages given back, which the
// records in use around them do not notice.
TEST(Pool, AdoptsAPoolOfHugePageChunks) {
  pool<record> mine;
  pool<record> other;
  std::vector<record*> taken;
  for (std::size_t i = 0; i < 8192 + 10; ++i)
    taken.push_back(new (mine.allocate()) record{static_cast<double>(i), 'm'});
  for (std::size_t i = 0; i < 8192 + 20000; ++i)
    taken.push_back(new (other.allocate()) record{static_cast<double>(i), 'o'});
  mine.adopt(other);
  for (std::size_t i = 0; i < 100000; ++i)
    taken.push_back(new (mine.allocate()) record{static_cast<double>(i), 'n'});
  EXPECT_EQ(std::set<record*>(taken.begin(), taken.end()).size(), taken.size());
  const std::size_t mine_before = 8192 + 10;
  const std::size_t others = 8192 + 20000;
  for (std::size_t i = 0; i < taken.size(); ++i) {
    const char tag = i < mine_before ? 'm' : i < mine_before + others ? 'o' : 'n';
    const std::size_t index = i < mine_before            ? i
                              : i < mine_before + others ? i - mine_before
                                                         : i - mine_before - others;
    ASSERT_EQ(taken[i]->tag, tag) << i;
    ASSERT_EQ(taken[i]->value, static_cast<double>(index)) << i;
  }
  for (record* r : taken)
    mine.release(r);
  EXPECT_EQ(mine.in_use(), 0u);
  EXPECT_EQ(mine.chunks(), 1u);
}

// The never-used records of a chunk given back, after their pages were made resident as a huge
// page would make them: none of their whole pages stays resident, the records in use keep their
// values, and the records handed out later are sound.
TEST(Pool, GivesBackItsNeverUsedRecordsAndStillHandsThemOut) {
  pool<record> records;
  std::vector<record*> taken;
  for (std::size_t i = 0; i < 8192 + 1000; ++i)  // the first chunk and a little of the second
    taken.push_back(new (records.allocate()) record{static_cast<double>(i), 'a'});
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t pages = 64;  // well inside the 2 MB chunk
  const auto after_last = reinterpret_cast<std::uintptr_t>(taken.back() + 1);
  auto* const from = reinterpret_cast<std::byte*>((after_last + page - 1) / page * page);
  unpoison(from, pages * page);
  std::fill(from, from + pages * page, std::byte{0x5a});
  records.give_back_unused();

  std::vector<unsigned char> resident(pages);
  ASSERT_EQ(mincore(from, pages * page, resident.data()), 0);
  EXPECT_EQ(std::count_if(resident.begin(), resident.end(), [](unsigned char c) { return c & 1; }),
            0);
  for (std::size_t i = 0; i < 100000; ++i)
    taken.push_back(new (records.allocate()) record{static_cast<double>(i), 'b'});
  EXPECT_EQ(std::set<record*>(taken.begin(), taken.end()).size(), taken.size());
  for (std::size_t i = 0; i < taken.size(); ++i) {
    const bool first = i < 8192 + 1000;
    ASSERT_EQ(taken[i]->tag, first ? 'a' : 'b') << i;
    ASSERT_EQ(taken[i]->value, static_cast<double>(first ? i : i - 8192 - 1000)) << i;
  }
  for (record* r : taken)
    records.release(r);
  EXPECT_EQ(records.in_use(), 0u);
}

TEST(Pool, PointsAndPathsComeFromTheirPools) {
  ps_point* kept = new ps_point;  // so that releasing `point` does not empty the pool
  const std::size_t points = ps_point::in_use();
  const std::size_t paths = ps_path::in_use();
  ps_point* point = new ps_point;
  ps_path* path = new ps_path;
  EXPECT_EQ(ps_point::in_use(), points + 1);
  EXPECT_EQ(ps_path::in_use(), paths + 1);
  EXPECT_EQ(point->next, nullptr);
  EXPECT_EQ(point->previous, nullptr);
  EXPECT_EQ(path->current, nullptr);
  EXPECT_EQ(path->next, nullptr);
  EXPECT_EQ(path->n_points, 0);
  delete point;
  delete path;
  EXPECT_EQ(ps_point::in_use(), points);
  EXPECT_EQ(ps_path::in_use(), paths);
  ps_point* reused = new ps_point;
  if (!TILEFUSE_ASAN) {        // the sanitizer build takes every record from the general heap
    EXPECT_EQ(reused, point);  // the released record is the next one handed out
  }
  delete reused;
  delete kept;
}

// Reads a record of a pool used on its own after its release.
void read_released_pool_record() {
  pool<record, 4> records;
  record* r = new (records.allocate()) record{1.5, 'a'};
  records.allocate();  // live records on both sides of r
  records.release(r);
  volatile double value = r->value;
  (void)value;
}

void read_released_point() {
  ps_point* point = new ps_point;
  delete point;
  volatile std::int32_t x = point->x;
  (void)x;
}

// A read through a pointer to a released record must be reported, both for a pool used on its own
// (the record is poisoned on the free list) and for points and paths (which the sanitizer build
// takes from the general heap, so that a released record stays unused for a while).
TEST(PoolDeathTest, AReadOfAReleasedRecordIsReportedUnderTheSanitizer) {
  if (!TILEFUSE_ASAN)
    GTEST_SKIP() << "only the AddressSanitizer build sees it";
  EXPECT_DEATH(read_released_pool_record(), "use-after-poison");
  EXPECT_DEATH(read_released_point(), "heap-use-after-free");
}

}  // namespace
}  // namespace tilefuse
