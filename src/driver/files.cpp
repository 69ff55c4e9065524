#include "driver/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "param/fatal.h"

namespace tilefuse {

file_descriptor::~file_descriptor() {
  close();
}

bool file_descriptor::close() {
  if (fd_ < 0)
    return true;
  int result = ::close(fd_);
  fd_ = -1;
  return result == 0;
}

int open_input(const std::string& name) {
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  int error = errno;
  struct stat st;
  if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    fd = -1;
    error = EISDIR;
  }
  if (fd < 0) {
    throw fatal("cannot open '" + name + "' for reading: " + std::strerror(error));
  }
  return fd;
}

int create_repaired_file(const std::string& name, int input_fd) {
  struct stat in, out;
  if (::fstat(input_fd, &in) == 0 && ::stat(name.c_str(), &out) == 0 && in.st_dev == out.st_dev &&
      in.st_ino == out.st_ino) {
    throw fatal("cannot create '" + name + "': it is the input file");
  }
  int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0)
    throw fatal("cannot create '" + name + "': " + std::strerror(errno));
  return fd;
}

}  // namespace tilefuse
