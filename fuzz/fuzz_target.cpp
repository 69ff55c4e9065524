// libFuzzer entry point: every input goes through the whole repair and its checks.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "pipeline_check.h"

namespace {

tilefuse::fuzz::check_tally tally;

// The tally shows, in each worker's log, how many inputs reached a merge: at the end, and at
// every power of two from 4096 inputs on, since an interrupted run never reaches its end.
void print_tally() {
  if (tally.inputs > 0)
    std::fprintf(stderr, "tilefuse checks: %s\n", tilefuse::fuzz::describe(tally).c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::atexit(print_tally);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string fault = tilefuse::fuzz::check_input(
      std::string_view(reinterpret_cast<const char*>(data), size), tally);
  if (tally.inputs >= 4096 && (tally.inputs & (tally.inputs - 1)) == 0)
    print_tally();
  if (!fault.empty()) {
    std::fprintf(stderr, "tilefuse check failed: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
