// The reader's side of a console's line tap: connects to the socket, makes
// sure it and the console behind it are the user's own, sends one request
// and reads the answer line. Every wait is bounded.
#pragma once

#include <optional>
#include <string>

#include "link/tap/tap_protocol.h"

namespace volmar::tap {

inline constexpr int kAnswerTimeoutMs = 2000;

struct Connection {
  int fd = -1;        // the socket, after the answer's "ok" line; -1 on failure
  std::string error;  // why there is none
  std::string rest;   // what came after the answer line
};

// Connects to the socket at `path`, sends `request` and reads the answer
// line. A socket or a peer of another user is refused before anything is
// sent; an "error" answer is told in `error`.
Connection Ask(const std::string& path, const Request& request);

// The description a console at `path` gives; none when it gives none.
std::optional<Description> Describe(const std::string& path, std::string* error);

}  // namespace volmar::tap
