// A port on virtual time whose far side is a script: each frame written may
// be answered by a responder, whose bytes arrive at given times.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "link/clock.h"
#include "link/port/port.h"
#include "tests/support/bytes.h"

namespace volmar::testing {

class ScriptedPort final : public Port {
 public:
  // Answers a written frame; `port` lets it schedule the reply's bytes.
  using Responder = std::function<void(const Bytes& frame, ScriptedPort& port)>;

  explicit ScriptedPort(VirtualClock& clock) : clock_(clock) {}

  PortStatus Configure(uint32_t baud) override {
    baud_ = baud;
    return configure_ok_ ? PortStatus{} : PortStatus{PortError::SettingsRefused, EINVAL};
  }
  size_t Waiting() override {
    return static_cast<size_t>(
        std::count_if(incoming_.begin(), incoming_.end(),
                      [&](const auto& b) { return b.first <= clock_.NowUs(); }));
  }
  long Read(uint8_t* data, size_t count) override {
    if (fail_reads_) return -1;
    size_t n = 0;
    while (n < count && !incoming_.empty() && incoming_.front().first <= clock_.NowUs()) {
      data[n++] = incoming_.front().second;
      incoming_.pop_front();
    }
    return static_cast<long>(n);
  }
  PortStatus Write(const uint8_t* data, size_t count) override {
    clock_.AdvanceUs(count * ByteTimeUs(baud_));  // the write returns once the frame has left
    written.emplace_back(data, data + count);
    if (responder) responder(written.back(), *this);
    return {};
  }

  // Bytes that arrive `delay_us` from now, one byte time apart.
  void Arrive(const Bytes& bytes, uint64_t delay_us = 0) {
    uint64_t at = clock_.NowUs() + delay_us;
    for (uint8_t b : bytes) incoming_.emplace_back(at += ByteTimeUs(baud_), b);
  }

  Responder responder;
  std::vector<Bytes> written;
  bool configure_ok_ = true;
  bool fail_reads_ = false;
  uint32_t baud_ = 0;

 private:
  VirtualClock& clock_;
  std::deque<std::pair<uint64_t, uint8_t>> incoming_;
};

// Hands out ScriptedPorts by name; a name not in the map does not open.
class ScriptedPorts final : public PortProvider {
 public:
  explicit ScriptedPorts(VirtualClock& clock) : clock_(clock) {}
  OpenedPort Open(std::string_view name) override {
    opened.emplace_back(name);
    if (std::find(missing.begin(), missing.end(), name) != missing.end())
      return {nullptr, {PortError::Missing, ENOENT}};
    auto port = std::make_unique<ScriptedPort>(clock_);
    port->configure_ok_ = configure_ok;
    last = port.get();
    return {std::move(port), {}};
  }
  std::vector<std::string> opened;
  std::vector<std::string> missing;
  bool configure_ok = true;
  ScriptedPort* last = nullptr;

 private:
  VirtualClock& clock_;
};

}  // namespace volmar::testing
