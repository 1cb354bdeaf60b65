// A running console's line, served to readers (the Wireshark interface) over
// a Unix socket of the user's own: the socket is 0600 in a 0700 folder
// (tap_folder.h), and a peer of another user is refused by its credentials.
// The server is a LineTap: on the exchange path it copies each row into a
// ring (packet_ring.h) and wakes its own thread, which takes no lock the
// exchange waits for, allocates nothing there and never blocks it. The
// thread accepts readers, answers their requests (tap_protocol.h) and sends
// each capturing reader its packets without blocking: a reader that falls
// behind loses packets, which are counted and told to it in the next packet
// it gets. Readers come and go; the line goes on untouched.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "link/clock.h"
#include "link/monitor/exchange_row_tap.h"
#include "link/tap/packet_ring.h"
#include "link/tap/tap_protocol.h"

namespace volmar::tap {

class LineTapServer final : public ExchangeRowTap {
 public:
  // Rows between the exchange and the serving thread, and the bytes a
  // reader may have waiting before its packets are dropped.
  static constexpr size_t kRingRows = 1024;
  static constexpr size_t kReaderBacklog = 256 * 1024;
  // A reader that has not sent its whole request by then is let go.
  static constexpr int kRequestTimeoutMs = 2000;

  // Listens at `folder`/`stem`.sock (tap_folder.h); `program` names the
  // console in its description. nullptr, with `error` told, when the socket
  // cannot be made.
  static std::unique_ptr<LineTapServer> Start(Clock& clock, const std::string& folder,
                                              const std::string& stem, std::string program,
                                              std::string* error);
  ~LineTapServer() override;
  LineTapServer(const LineTapServer&) = delete;
  LineTapServer& operator=(const LineTapServer&) = delete;

  const std::string& path() const { return path_; }
  // A port has been set up: it is described, and may be captured, from now on.
  void Serve(const ServedLine& line);
  // Rows the ring had no room for (the serving thread fell behind).
  uint64_t dropped() const { return ring_.dropped(); }
  // Readers capturing now.
  int capturing() const { return capturing_.load(); }

 private:
  struct Reader;

  LineTapServer(Clock& clock, std::string path, std::string program, int listener);
  void TakeRow(LineRowKind kind, std::span<const uint8_t> bytes, int attempt, ReplyVerdict verdict,
               uint8_t address, uint8_t command) override;

  // The serving thread.
  void Run();
  void Accept();
  void ReadRequest(Reader& reader);
  void Answer(Reader& reader, const Request& request);
  void SendRows();
  void Flush(Reader& reader);

  Clock& clock_;
  const uint64_t start_epoch_us_;
  const uint64_t start_clock_us_;
  const std::string path_;
  const std::string program_;
  const int listener_;
  const int wake_;  // eventfd: rows are waiting
  const int stop_;  // eventfd: the server is ending

  PacketRing ring_;
  std::atomic<int> capturing_{0};

  std::mutex lines_mutex_;
  std::vector<ServedLine> lines_;

  // The serving thread's own.
  std::vector<std::unique_ptr<Reader>> readers_;
  uint64_t ring_dropped_seen_ = 0;
  std::thread thread_;
};

// Serves this process's line in the user's folder (tap_folder.h) under the
// stem `kind`-PID ("window-1234"; a station's slots "slot3-1234"), so that
// each line has a socket of its own; nullptr, with `error` told, when the
// folder or the socket cannot be made.
std::unique_ptr<LineTapServer> ServeThisProcess(Clock& clock, const std::string& kind,
                                                std::string program, std::string* error);

}  // namespace volmar::tap
