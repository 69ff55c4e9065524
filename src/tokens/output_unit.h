// The output channel of the repaired file: buffered, written out in large blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tilefuse {

// Collects output in memory and hands it to the file descriptor in blocks of at most
// `block_size`; a text longer than a block (counted data, an image) goes straight to the file
// after what came before it, so the unit never holds more than one block. Without a descriptor
// (tests) everything stays in memory and `buffered()` shows it. A write to the descriptor that
// takes its bytes past a multiple of `stretch_size` calls `after_each_stretch`, if given.
// `flush()` must be called before the file is closed so that it holds exactly what was written; a
// failed write is a fatal error that names the file and says that no repaired file was written.
class output_unit {
 public:
  output_unit() = default;
  // The block grows as output comes: output waits while a group is merged, when memory is
  // scarcest.
  output_unit(int fd, std::string name, std::function<void()> after_each_stretch = {})
      : fd_(fd), name_(std::move(name)), after_each_stretch_(std::move(after_each_stretch)) {}
  output_unit(const output_unit&) = delete;
  output_unit& operator=(const output_unit&) = delete;

  void put(std::string_view text) {
    if (fd_ >= 0 && buffer_.size() + text.size() > block_size)
      put_past_block(text);
    else
      buffer_.append(text);
  }
  void put(char c) {
    buffer_.push_back(c);
    if (fd_ >= 0 && buffer_.size() >= block_size)
      flush();
  }
  void put_repeated(char c, std::size_t count) {
    if (fd_ >= 0 && buffer_.size() + count > block_size)
      flush();
    buffer_.append(count, c);
    if (fd_ >= 0 && buffer_.size() >= block_size)
      flush();
  }
  void flush();
  const std::string& buffered() const { return buffer_; }

  static constexpr std::size_t stretch_size = 8 << 20;

 private:
  static constexpr std::size_t block_size = 1 << 20;
  void put_past_block(std::string_view text);
  void write_out(std::string_view text);
  int fd_ = -1;
  std::string name_;
  std::function<void()> after_each_stretch_;
  std::uint64_t written_ = 0;  // bytes gone to the descriptor
  std::string buffer_;
};

}  // namespace tilefuse
