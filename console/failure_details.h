// What the operator is told about a failure beyond the message box's own
// text: which file or device, and why, in the system's words.
#pragma once

#include <QString>
#include <string>

namespace volmar {

// "File: <path>" and "Reason: <the system's text for system_error>".
QString FileFailureDetails(const std::string& path, int system_error);

}  // namespace volmar
