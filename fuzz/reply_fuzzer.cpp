// Bytes from the line through the whole reply path: the exchange takes the
// input as the terminal's answer, checks it, unpacks it and decodes its
// records over a request buffer that holds random history.
//
// Input layout: byte 0 chooses the set-up (bit 0: give the record area a
// correct CRC so the decoder is reached; bit 1: history comes from the
// input; bits 2-7: the request length), the rest is the reply.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "link/link.h"
#include "link/link_listener.h"
#include "link/monitor/line_tap.h"
#include "link/protocol/crc16.h"

namespace {

class ReplyPort final : public volmar::Port {
 public:
  explicit ReplyPort(std::vector<uint8_t> reply) : reply_(std::move(reply)) {}
  volmar::PortStatus Configure(uint32_t) override { return {}; }
  size_t Waiting() override { return written_ ? reply_.size() - taken_ : 0; }
  long Read(uint8_t* data, size_t count) override {
    const size_t n = std::min(count, reply_.size() - taken_);
    std::memcpy(data, reply_.data() + taken_, n);
    taken_ += n;
    return static_cast<long>(n);
  }
  volmar::PortStatus Write(const uint8_t*, size_t) override {
    written_ = true;
    return {};
  }

 private:
  std::vector<uint8_t> reply_;
  size_t taken_ = 0;
  bool written_ = false;
};

class OnePort final : public volmar::PortProvider {
 public:
  explicit OnePort(std::vector<uint8_t> reply) : reply_(std::move(reply)) {}
  volmar::OpenedPort Open(std::string_view) override {
    return {std::make_unique<ReplyPort>(reply_), {}};
  }

 private:
  std::vector<uint8_t> reply_;
};

class NullListener final : public volmar::LinkListener {
 public:
  void StatusChanged(const char*) override {}
  void MotorChanged(uint8_t) override {}
  void DeviceFieldChanged(volmar::DeviceField, const volmar::DeviceState&) override {}
};

// Rewrites the record area's CRC so that the reply passes the check; the
// header bytes stand as the input has them.
void FixCrc(std::vector<uint8_t>& reply) {
  if (reply.size() < 5 || !(reply[3] & 0x80)) return;
  const size_t start = (reply[3] & 0x40) ? 8 : 7;
  if (reply.size() < start) return;
  const size_t length = reply[start - 2];
  std::vector<uint8_t> records;
  size_t raw = start;
  while (records.size() < length && raw < reply.size()) {
    records.push_back(reply[raw]);
    if (reply[raw++] == 0xAA && raw < reply.size()) reply[raw++] = 0xAA;
  }
  records.resize(length, 0);
  const uint16_t crc = volmar::Crc16(records.data(), records.size());
  reply.resize(std::max(reply.size(), raw + 4));
  for (const uint8_t b : {static_cast<uint8_t>(crc & 0xFF), static_cast<uint8_t>(crc >> 8)}) {
    reply[raw++] = b;
    if (b == 0xAA) reply[raw++] = 0xAA;
  }
}

}  // namespace

// Where the line of each run is told; set by the program that feeds the
// inputs to the dissector as a capture (reply_capture_main.cpp), none while
// fuzzing.
volmar::LineTap* g_reply_tap = nullptr;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t setup = data[0];
  std::vector<uint8_t> reply(data + 1, data + size);
  if (setup & 1) FixCrc(reply);

  volmar::VirtualClock clock;
  OnePort ports(reply);
  NullListener listener;
  const auto link = std::make_unique<volmar::Link>(clock, ports, &listener);
  volmar::RequestBufferArea& history = link->RequestBuffer;
  history.fill(0x5A);
  if (setup & 2) {
    // Random history: the input repeated over the request buffer.
    for (size_t at = 0; at < history.size(); at += size)
      std::memcpy(history.data() + at, data, std::min(size, history.size() - at));
  }
  link->set_tap(g_reply_tap);
  link->SetupMainPort(volmar::ComPort::Com1, 115200);
  link->RequestBuffer[0] = 70;
  link->TransactWithReplyWait(static_cast<uint8_t>(1 + (setup >> 2)), 1, 10);
  return 0;
}
