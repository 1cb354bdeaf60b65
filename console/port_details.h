// What the operator is told below a set-up box about the device behind a
// port name: the node and what it is, and the nodes the mapping passed over.
#pragma once

#include <QString>
#include <vector>

#include "link/port/serial_port_facts.h"

namespace volmar {

// "Device: /dev/ttyUSB0", the driver and, for a USB adapter, its maker,
// product, vendor and product ids, serial number and where it is plugged in.
QString PortDeviceDetails(const SerialPortFacts& facts);

// "Passed over:" and one line per reason with the nodes it applies to;
// empty when nothing was passed over.
QString PassedOverDetails(const std::vector<PassedOverPort>& passed_over);

}  // namespace volmar
