// The chunks a text is cut into for the threads that read it ahead.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "setup/counted_data.h"
#include "setup/scan_in_chunks.h"

namespace tilefuse {

// A stretch of the text that one thread reads ahead, from the first line in it where a reading
// can start; line numbers found in it count that line as 0.
struct text_chunk {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t start = std::string_view::npos;  // npos: no line in it to start at
  std::int64_t lines_before_start = 0;         // "\n" in [begin, start)
  std::int64_t line_ends = 0;                  // "\n" in [begin, end)

  // Finds the line to start at and the lines before it; false when there is none.
  bool find_start(std::string_view text, const counted_data& data) {
    start = line_to_start_at(text, data, begin, end);
    if (start == std::string_view::npos)
      return false;
    lines_before_start = line_ends_in(text, begin, start);
    return true;
  }
};

// The text from `from` to `text_size`, cut into chunks of `size` bytes, the last one shorter.
template <typename Chunk>
void cut_into_chunks(std::vector<Chunk>& chunks, std::size_t from, std::size_t text_size,
                     std::size_t size) {
  chunks.resize((text_size - from + size - 1) / size);
  for (std::size_t k = 0; k < chunks.size(); ++k) {
    chunks[k].begin = from + k * size;
    chunks[k].end = std::min(text_size, chunks[k].begin + size);
  }
}

}  // namespace tilefuse
