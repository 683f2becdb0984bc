// The bytes of one input, whole in memory, since CryptHash hashes a message in one call: a
// regular file through a read-only mapping, anything else (standard input, a pipe, a file of
// the proc file system that reports size 0) read into a buffer.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace crypthash::tool {

class MessageSource {
 public:
  MessageSource() = default;
  ~MessageSource();
  MessageSource(const MessageSource &) = delete;
  MessageSource &operator=(const MessageSource &) = delete;

  // Opens `path` read-only; a directory or an unreadable file gives false and the reason
  // (strerror text) in `error`. Nothing is ever written or created.
  bool open_file(const std::string &path, std::string &error);
  // Reads the open descriptor `fd` to its end.
  bool read_all(int fd, std::string &error);

  // Never null, also for an empty input.
  const unsigned char *data() const;
  uint64_t size() const { return size_; }

 private:
  void release();

  void *mapping_ = nullptr;
  uint64_t size_ = 0;
  std::vector<unsigned char> buffer_;
};

}  // namespace crypthash::tool
