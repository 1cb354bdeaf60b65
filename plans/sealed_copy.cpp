/*
 * Turns a path into an owned descriptor plus an in-memory string holding the same bytes. Read
 * drains the source into the string, writes that string to a memfd and seals it, so path() and
 * bytes() agree from then on. Failures come back as errno values, with no descriptor left open.
 * Moves hand the descriptor over, and the destructor closes it.
 */
#include "plans/sealed_copy.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "records/sent_file.h"

namespace volmar::plans {

namespace {

// Reads the whole regular file behind `fd`, at most `limit` bytes; the
// error number otherwise.
std::variant<std::string, int> ReadAll(int fd, size_t limit) {
  struct stat facts {};
  if (::fstat(fd, &facts) != 0) return errno;
  if (S_ISDIR(facts.st_mode)) return EISDIR;
  if (!S_ISREG(facts.st_mode)) return EINVAL;
  std::string bytes;
  char chunk[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return bytes;
    // Checked before appending, so the string never outgrows the limit even if the file grows
    // while being read; a file of exactly `limit` bytes passes.
    if (bytes.size() + static_cast<size_t>(got) > limit) return EFBIG;
    bytes.append(chunk, static_cast<size_t>(got));
  }
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(put));
  }
  return true;
}

}  // namespace

std::variant<SealedCopy, int> SealedCopy::Read(const std::string& path, size_t limit) {
  // Non-blocking, so that a FIFO in the file's place cannot hold the open.
  const int source = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (source < 0) return errno;
  std::variant<std::string, int> read = ReadAll(source, limit);
  ::close(source);
  if (const int* error = std::get_if<int>(&read)) return *error;
  std::string content = std::get<std::string>(std::move(read));

  const int copy = ::memfd_create("volmar-pinned-file", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (copy < 0) return errno;
  // Sealing has to follow the writing, since F_SEAL_WRITE makes later writes fail; F_SEAL_SEAL
  // then fixes the set of seals.
  if (!WriteAll(copy, content) ||
      ::fcntl(copy, F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL) != 0) {
    // Saved first because close may change errno.
    const int error = errno != 0 ? errno : EIO;
    ::close(copy);
    return error;
  }
  return SealedCopy(copy, std::move(content));
}

SealedCopy::SealedCopy(SealedCopy&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), bytes_(std::move(other.bytes_)) {}

SealedCopy& SealedCopy::operator=(SealedCopy&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    bytes_ = std::move(other.bytes_);
  }
  return *this;
}

SealedCopy::~SealedCopy() {
  if (fd_ >= 0) ::close(fd_);
}

// Valid only while this object holds the descriptor. Opening it on Linux gives a fresh file
// offset, so reading starts at byte 0 although fd_ itself was left at the end by the writes.
std::string SealedCopy::path() const {
  return "/proc/self/fd/" + std::to_string(fd_);
}

std::string SealedCopy::Sha256() const {
  return records::Sha256Hex({reinterpret_cast<const uint8_t*>(bytes_.data()), bytes_.size()});
}

}  // namespace volmar::plans
