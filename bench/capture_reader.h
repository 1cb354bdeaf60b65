// A reader capturing a console's line through its socket, as the extcap
// program does, on a thread of its own: the benchmark's Wireshark.
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "link/tap/tap_client.h"

class CaptureReader {
 public:
  explicit CaptureReader(const std::string& socket);
  // Stops reading and lets the console go.
  ~CaptureReader();
  CaptureReader(const CaptureReader&) = delete;
  CaptureReader& operator=(const CaptureReader&) = delete;

  bool ok() const { return connection_.fd >= 0; }
  const std::string& error() const { return connection_.error; }
  // Stops reading; then the stream read is whole.
  void Stop();
  // The poll requests (command 70) among the packets read, and the packets
  // the console said were lost; after Stop.
  int Polls() const;
  uint64_t Lost() const;

 private:
  volmar::tap::Connection connection_;
  std::string stream_;
  std::thread thread_;
};
