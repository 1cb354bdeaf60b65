// The adapter behind the line's port, in one line of the record.
#pragma once

#include <string>

#include "link/port/serial_port_facts.h"

namespace volmar::records {

// "ftdi_sio 0403:6001 FTDI FT232R USB UART serial A10K3Z at 1-2.3:1.0";
// the driver alone for an on-board port.
std::string AdapterIdentity(const SerialPortFacts& facts);

}  // namespace volmar::records
