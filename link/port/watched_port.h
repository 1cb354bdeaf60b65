// The auxiliary port as the link hands it out: every byte written to it or
// read from it is also told to the line's tap, when one is set.
#pragma once

#include <memory>

#include "link/port/port.h"

namespace volmar {

class LineTap;

class WatchedPort final : public Port {
 public:
  // `tap` is the link's own tap setting, read at each call.
  WatchedPort(std::unique_ptr<Port> port, LineTap* const& tap);

  PortStatus Configure(uint32_t baud) override;
  size_t Waiting() override;
  long Read(uint8_t* data, size_t count) override;
  PortStatus Write(const uint8_t* data, size_t count) override;

 private:
  std::unique_ptr<Port> port_;
  LineTap* const& tap_;
};

}  // namespace volmar
