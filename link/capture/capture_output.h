// Where a capture's bytes go: a file that starts again under its own name
// when it reaches its size limit (the older ones move to NAME.1, NAME.2, ...
// and the oldest is deleted), or standard output for a reader such as
// Wireshark (`--capture -`, or a named pipe). Each file starts with the same section header
// and interfaces. Standard output is a stream, not a file: it is never
// rotated, closed or replaced, nor is a named pipe rotated. A pipe is written without blocking: a
// packet that finds the pipe full is dropped and counted, so a slow reader never holds up an
// exchange (a packet is far below PIPE_BUF, so it goes whole or not at all). After a failed write
// (the reader went away: EPIPE, with SIGPIPE ignored) the output stops, keeps the reason and tells
// it once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace volmar::capture {

struct Rotation {
  uint64_t limit_bytes = 0;  // 0: the file grows without limit
  unsigned kept_files = 0;   // older files kept beside the current one
};

class CaptureOutput {
 public:
  // "-" is standard output. `file_start` opens every file.
  CaptureOutput(std::string path, Rotation rotation, std::vector<uint8_t> file_start);
  ~CaptureOutput();
  CaptureOutput(const CaptureOutput&) = delete;
  CaptureOutput& operator=(const CaptureOutput&) = delete;

  // False once opening or writing failed; error() then tells why (errno).
  bool ok() const { return error_ == 0; }
  int error() const { return error_; }
  const std::string& path() const { return path_; }
  // Packets a full pipe did not take.
  uint64_t dropped() const { return dropped_; }
  // Told once, when a write fails and the output stops (not when it could
  // not be opened: ok() says that at once).
  void set_on_stop(std::function<void(const CaptureOutput&)> on_stop) {
    on_stop_ = std::move(on_stop);
  }

  // One whole block; allocates nothing.
  void Write(std::span<const uint8_t> block);

 private:
  void Open();
  void Rotate();
  bool WriteAll(std::span<const uint8_t> bytes);
  void Stop(int error);

  const std::string path_;
  const bool standard_output_;
  const Rotation rotation_;
  const std::vector<uint8_t> file_start_;
  // NAME.1 ... NAME.kept, made once so that a rotation allocates nothing.
  std::vector<std::string> older_names_;
  int fd_ = -1;
  bool own_fd_ = false;
  bool pipe_ = false;
  uint64_t written_ = 0;
  uint64_t dropped_ = 0;
  int error_ = 0;
  std::function<void(const CaptureOutput&)> on_stop_;
};

}  // namespace volmar::capture
