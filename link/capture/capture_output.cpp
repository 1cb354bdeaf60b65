/*
 * Passes finished blocks to a file or pipe descriptor and keeps the first lasting error. The
 * constructor and each rotation go through Open, which empties the file and puts the stored
 * opening bytes in before any packet. Write then checks the error and the size limit, rotates if
 * needed and leaves the rest to WriteAll, whose failures end in Stop.
 */
#include "link/capture/capture_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace volmar::capture {

// The members initialise in their declared order: standard_output_ reads path_, and rotation_
// reads standard_output_.
CaptureOutput::CaptureOutput(std::string path, Rotation rotation, std::vector<uint8_t> file_start)
    : path_(std::move(path)),
      standard_output_(path_ == "-"),
      rotation_(standard_output_ ? Rotation{} : rotation),
      file_start_(std::move(file_start)) {
  if (standard_output_) {
    fd_ = STDOUT_FILENO;
    struct stat info {};
    pipe_ = ::fstat(fd_, &info) == 0 && S_ISFIFO(info.st_mode);
    // The opening bytes go out before O_NONBLOCK is set, so a full pipe delays them rather than
    // dropping them; without them a reader could not parse any packet.
    if (WriteAll(file_start_) && pipe_) {
      const int flags = ::fcntl(fd_, F_GETFL);
      if (flags >= 0) ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
    }
    return;
  }
  if (rotation_.limit_bytes > 0) {
    for (unsigned i = 1; i <= rotation_.kept_files; ++i)
      older_names_.push_back(path_ + "." + std::to_string(i));
  }
  Open();
}

CaptureOutput::~CaptureOutput() {
  if (own_fd_ && fd_ >= 0) ::close(fd_);
}

void CaptureOutput::Open() {
  fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    Stop(errno);
    return;
  }
  own_fd_ = true;
  written_ = 0;
  // A named pipe (Wireshark's for its interfaces) is a pipe like standard
  // output: never rotated, and written without blocking.
  struct stat info {};
  pipe_ = ::fstat(fd_, &info) == 0 && S_ISFIFO(info.st_mode);
  if (WriteAll(file_start_) && pipe_) {
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags >= 0) ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
  }
}

void CaptureOutput::Rotate() {
  ::close(fd_);
  fd_ = -1;
  own_fd_ = false;
  if (older_names_.empty()) {
    ::unlink(path_.c_str());
  } else {
    // NAME.k-1 -> NAME.k down to NAME -> NAME.1; NAME.kept is overwritten.
    for (size_t i = older_names_.size() - 1; i > 0; --i)
      std::rename(older_names_[i - 1].c_str(), older_names_[i].c_str());
    std::rename(path_.c_str(), older_names_.front().c_str());
  }
  Open();
}

void CaptureOutput::Write(std::span<const uint8_t> block) {
  if (!ok() || block.empty()) return;
  // A file holding only its opening bytes is not rotated, so a block larger than the limit still
  // gets written. With a limit of 1000 and 950 written, 50 bytes still fit; 60 rotate first.
  if (rotation_.limit_bytes > 0 && !pipe_ && written_ > file_start_.size() &&
      written_ + block.size() > rotation_.limit_bytes) {
    Rotate();
    if (!ok()) return;
  }
  WriteAll(block);
}

bool CaptureOutput::WriteAll(std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      written_ += static_cast<uint64_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // Only a block with no byte written may be dropped. After a partial write the stream would be
    // cut inside a block, so that case stops the output.
    if (n < 0 && errno == EAGAIN && pipe_ && done == 0) {
      ++dropped_;
      return false;
    }
    Stop(n < 0 ? errno : EIO);
    return false;
  }
  return true;
}

void CaptureOutput::Stop(int error) {
  error_ = error;
  if (on_stop_) on_stop_(*this);
}

}  // namespace volmar::capture
