#include "tokens/output_unit.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "param/fatal.h"

namespace tilefuse {

void output_unit::flush() {
  if (fd_ < 0)
    return;
  const char* data = buffer_.data();
  std::size_t left = buffer_.size();
  while (left > 0) {
    ssize_t written = ::write(fd_, data, left);
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0) {
      const int error = written == 0 ? ENOSPC : errno;
      buffer_.clear();
      throw fatal("cannot write '" + name_ + "': " + std::strerror(error) +
                  "; no repaired file was written.");
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  buffer_.clear();
}

}  // namespace tilefuse
