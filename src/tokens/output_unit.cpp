/*
 * Drains the output buffer to the descriptor, passing texts of a block or more straight on once
 * the waiting bytes are out.
 */
#include "tokens/output_unit.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "param/fatal.h"

namespace tilefuse {

void output_unit::flush() {
  if (fd_ < 0)
    return;
  try {
    write_out(buffer_);
  } catch (...) {
    // Dropped so that a later flush cannot write part of it twice.
    buffer_.clear();
    throw;
  }
  buffer_.clear();  // keeps the block's storage
}

void output_unit::put_past_block(std::string_view text) {
  flush();
  if (text.size() >= block_size)
    write_out(text);
  else
    buffer_.append(text);
}

void output_unit::write_out(std::string_view text) {
  const char* data = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    ssize_t written = ::write(fd_, data, left);
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0) {
      const int error = written == 0 ? ENOSPC : errno;
      throw fatal("cannot write '" + name_ + "': " + std::strerror(error) +
                  "; no repaired file was written.");
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  const std::uint64_t before = written_;
  written_ += text.size();
  // One large write calls back once however many multiples it passes: from 7 MiB to 25 MiB the
  // quotient goes from 0 to 3, with one call.
  if (written_ / stretch_size != before / stretch_size && after_each_stretch_)
    after_each_stretch_();
}

}  // namespace tilefuse
