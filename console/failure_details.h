// What the operator is told about a failure beyond the message box's own
// text: which file or device, and why, in the system's words.
#pragma once

#include <QString>
#include <cstdint>
#include <string>

#include "link/link.h"
#include "link/port/port_advice.h"

namespace volmar {

// "File: <path>" and "Reason: <the system's text for system_error>".
QString FileFailureDetails(const std::string& path, int system_error);

// "Device: <path>" (and what the device is, when known) and "Reason: ..."
// for a port that could not be set up at `baud`, with what to do about it
// where there is one thing to do, and the serial nodes passed over.
// `account` is who the program runs as: whether it is in the device's group.
// `held_here` names the part of this console that holds a busy device
// (console/port_holder_text.h); empty when none does.
QString PortFailureDetails(const PortSetupResult& result, uint32_t baud,
                           const Account& account = ThisAccount(), const QString& held_here = {});

}  // namespace volmar
