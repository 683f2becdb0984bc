/*
 * Loads one input whole and hands it out as a pointer and a length, backed by either a private
 * mapping or a heap buffer. open_file chooses between them from what fstat reports and falls back
 * on read_all. Both start with release(), so an object can be reused, holds one input at a time,
 * and invalidates earlier data() pointers on each load.
 */
#include "message_source.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>
#include <utility>

namespace crypthash::tool {

namespace {

// Closes the descriptor on every path out of open_file.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) close(fd);
  }
};

const unsigned char kEmpty[1] = {0};

}  // namespace

MessageSource::~MessageSource() { release(); }

void MessageSource::release() {
  // munmap needs the mapped length, so this comes before size_ is zeroed.
  if (mapping_ != nullptr) munmap(mapping_, static_cast<size_t>(size_));
  mapping_ = nullptr;
  size_ = 0;
  buffer_.clear();
}

const unsigned char *MessageSource::data() const {
  if (mapping_ != nullptr) return static_cast<const unsigned char *>(mapping_);
  return buffer_.empty() ? kEmpty : buffer_.data();
}

bool MessageSource::open_file(const std::string &path, std::string &error) {
  release();
  Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY)};
  if (file.fd < 0) {
    error = strerror(errno);
    return false;
  }
  struct stat st;
  if (fstat(file.fd, &st) != 0) {
    error = strerror(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    error = strerror(EISDIR);
    return false;
  }
  // A mapping of length 0 fails, and files such as those under /proc report size 0 yet have
  // content: read those like a pipe.
  if (!S_ISREG(st.st_mode) || st.st_size == 0) return read_all(file.fd, error);

  const uint64_t size = static_cast<uint64_t>(st.st_size);
  // Keeps the length in bits within 64 bits and the cast to size_t exact.
  if (size > UINT64_MAX / 8 || size > SIZE_MAX) {
    error = "file too large";
    return false;
  }
  void *p = mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_PRIVATE, file.fd, 0);
  if (p == MAP_FAILED) {
    error = strerror(errno);
    return false;
  }
  // The mapping outlives the descriptor, which closes on return.
  mapping_ = p;
  size_ = size;
  return true;
}

bool MessageSource::read_all(int fd, std::string &error) {
  release();
  std::vector<unsigned char> bytes;
  size_t used = 0;
  for (;;) {
    try {
      // Leaves at least 64 KiB free for each read: after a first read of 1000 bytes, 64536 are
      // free, so the buffer doubles to 131072.
      if (bytes.size() - used < 65536) bytes.resize(bytes.empty() ? 65536 : 2 * bytes.size());
    } catch (const std::bad_alloc &) {
      error = "out of memory";
      return false;
    }
    const ssize_t n = read(fd, bytes.data() + used, bytes.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = strerror(errno);
      return false;
    }
    if (n == 0) break;
    used += static_cast<size_t>(n);
  }
  bytes.resize(used);
  // Set only at end of input, so a failed read leaves the object empty.
  buffer_ = std::move(bytes);
  size_ = used;
  return true;
}

}  // namespace crypthash::tool
