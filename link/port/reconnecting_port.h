// A port that outlives its device. When the device behind it is gone (an
// adapter unplugged, a hub reset), every call fails as on a silent line, and
// the same device is looked for again, at most about once a second, whenever
// the link uses the port: no timer and no thread of its own, so a port that is
// not used costs nothing. A device that comes back but may not be opened yet
// (its permissions not set, another program probing it) is tried again with a
// growing pause. Once it opens, it gets the settings of the last Configure
// before anything else is done with it. Nothing is kept to be sent later: an
// exchange that fell into the gap has failed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "link/clock.h"
#include "link/port/connection_state.h"
#include "link/port/port.h"

namespace volmar {

class ReconnectingPort final : public Port {
 public:
  using Observer = std::function<void(const ConnectionState&)>;

  // The pause between tries while the device is missing.
  static constexpr uint32_t kRetryMs = 1000;
  // Held: the first pause, doubled at each try up to the longest.
  static constexpr uint32_t kHeldFirstRetryMs = 1000;
  static constexpr uint32_t kHeldLongestRetryMs = 8000;
  // Held for this long (tries after 1, 2, 4 and 8 s) is lasting.
  static constexpr uint32_t kHeldPassingMs = 15000;

  // `opened` holds the port just opened and how to open its device again.
  // `observer` is told each change of the device's state.
  ReconnectingPort(OpenedPort opened, Clock& clock, Observer observer = {});

  PortStatus Configure(uint32_t baud) override;
  size_t Waiting() override;
  long Read(uint8_t* data, size_t count) override;
  PortStatus Write(const uint8_t* data, size_t count) override;

  const ConnectionState& state() const { return state_; }

 private:
  // True when a device is there to use, opening it again when a try is due.
  bool Ready();
  // After a call on the device: notices that it is gone.
  void Check();
  void TryReopen(uint64_t now_us);
  void Change(Connection connection, const PortStatus& reason, uint32_t retry_ms, bool lasting);

  std::unique_ptr<Port> port_;  // nullptr while the device is gone
  std::function<OpenedPort()> reopen_;
  std::optional<SerialPortFacts> facts_;  // what the device is, when its provider told
  Clock& clock_;
  Observer observer_;
  std::optional<uint32_t> baud_;  // of the last Configure
  PortStatus lost_;               // how the device was lost: what calls fail with meanwhile
  ConnectionState state_;
  uint64_t next_try_us_ = 0;
  uint64_t held_since_us_ = 0;
  uint32_t held_retry_ms_ = 0;
};

}  // namespace volmar
