#include "tokens/token_list.h"

#include <gtest/gtest.h>
#include "tokens/string_utils.h"

namespace tilefuse {
namespace {

TEST(Placeholder, Builds) {
  EXPECT_TRUE(string_is_num("1"));
}

}  // namespace
}  // namespace tilefuse
