#include "engine/huge_pages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tilefuse {
namespace {

// A table that grows from the general heap's sizes past the huge page threshold keeps what it
// holds, and its large storage starts on a huge page boundary so that the hint can take effect.
TEST(HugePageAllocator, ATableGrowingPastTheThresholdKeepsItsContentsOnAlignedStorage) {
  std::vector<std::uint64_t, huge_page_allocator<std::uint64_t>> table;
  for (std::uint64_t i = 0; i < (std::uint64_t{3} << 20); ++i)
    table.push_back(i * 7);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(table.data()) % (std::uintptr_t{2} << 20), 0u);
  for (std::uint64_t i = 0; i < table.size(); i += 4099)
    ASSERT_EQ(table[i], i * 7);
  table.resize(10);
  table.shrink_to_fit();
  EXPECT_EQ(table.back(), 63u);
}

}  // namespace
}  // namespace tilefuse
