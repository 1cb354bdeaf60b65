// What tests reach of a link's own parts: the port its exchanges use, the raw
// bytes of the last attempt's reply and how the last frame's write went.
#pragma once

#include <memory>

#include "link/link.h"

namespace volmar::testing {

class LinkSeam {
 public:
  static Port* MainPort(Link& link) { return link.MainPort.get(); }
  // Puts `port` in the place of the link's MainPort; nullptr for none.
  static void SetMainPort(Link& link, std::unique_ptr<Port> port) {
    link.MainPort = std::move(port);
  }
  static const ReplyAreaBuffer& ReplyArea(const Link& link) { return link.ReplyArea; }
  static const PortStatus& LastWrite(const Link& link) { return link.LastWrite; }
};

}  // namespace volmar::testing
