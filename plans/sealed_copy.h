// A file's bytes as they were read once, kept in a sealed in-memory file:
// what is checked is what is sent, even if the file on disk changes between
// the check and the last block. The procedures open it by its path in
// /proc/self/fd as they open any file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

namespace volmar::plans {

class SealedCopy {
 public:
  // The copy of the regular file at `path`, or the system's error number
  // (EFBIG for a file longer than `limit`, EINVAL for one that is no
  // regular file: a FIFO or a device is never read).
  static std::variant<SealedCopy, int> Read(const std::string& path, size_t limit);

  SealedCopy(SealedCopy&& other) noexcept;
  SealedCopy& operator=(SealedCopy&& other) noexcept;
  SealedCopy(const SealedCopy&) = delete;
  SealedCopy& operator=(const SealedCopy&) = delete;
  ~SealedCopy();

  // Where the copy opens: /proc/self/fd/N.
  std::string path() const;
  std::string_view bytes() const { return bytes_; }
  // Their SHA-256, as the records write it.
  std::string Sha256() const;

 private:
  SealedCopy(int fd, std::string bytes) : fd_(fd), bytes_(std::move(bytes)) {}

  int fd_ = -1;
  std::string bytes_;
};

}  // namespace volmar::plans
