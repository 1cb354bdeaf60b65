// What a reader and a console's line tap say to each other over the tap's
// socket. The reader sends one request line; the console answers with one
// line, "ok" or "error REASON", and then:
//   describe       the program and the lines it serves, a line each, then "end":
//                    program TEXT
//                    port line|aux <TAB> COM PORT <TAB> DEVICE <TAB> ADAPTER
//                    end
//   capture line   a pcapng stream of the line (or `aux`: of the auxiliary
//   capture aux    port): the section header and interfaces, then a packet
//                  block for each frame as it passes, until either side
//                  closes. A packet after some were lost carries their count
//                  (the packet block's drop count).
// Texts in a description hold no tab, line end or other control character.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace volmar::tap {

// A request line is at most this long, its line end included.
inline constexpr size_t kMaxRequest = 64;

enum class ServedPort : uint8_t { Line, Aux };

struct Request {
  enum class Kind : uint8_t { Describe, Capture } kind = Kind::Describe;
  ServedPort port = ServedPort::Line;
};

std::string RequestLine(const Request& request);
// The request in `line` (without its line end); none when it is malformed.
std::optional<Request> ParseRequest(std::string_view line);

const char* ServedPortKey(ServedPort port);  // "line", "aux"

struct ServedLine {
  ServedPort port = ServedPort::Line;
  std::string com_port;  // "com1:"
  std::string device;    // "/dev/ttyUSB0"
  std::string adapter;   // "ftdi_sio 0403:6001 ..."; empty when not known
};

struct Description {
  std::string program;  // "volmar50 window, process 1234"
  std::vector<ServedLine> lines;
};

std::string DescriptionText(const Description& description);
// The description a console sent (after its "ok" line); none when it is
// malformed or incomplete.
std::optional<Description> ParseDescription(std::string_view text);

// A text with every control character made a space, for a description.
std::string Printable(std::string_view text);

}  // namespace volmar::tap
