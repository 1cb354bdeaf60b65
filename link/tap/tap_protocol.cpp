/*
 * Writes and reads the texts of the tap's protocol: request lines one way, descriptions the other.
 * Each of the two has a writer and a matching parser, and both sides take the port words from
 * ServedPortKey and PortOfKey, which must agree. The parsers are strict and return nothing at the
 * first part that does not fit.
 */
#include "link/tap/tap_protocol.h"

#include <algorithm>

namespace volmar::tap {
namespace {

constexpr std::string_view kGreeting = "volmar50-tap 1 ";

// Empty parts are kept, so n separators give n + 1 parts: "a,,b" split at the comma gives "a", ""
// and "b". ParseDescription relies on this for an adapter that is not known.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    const size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string_view::npos ? at : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

std::optional<ServedPort> PortOfKey(std::string_view key) {
  if (key == "line") return ServedPort::Line;
  if (key == "aux") return ServedPort::Aux;
  return std::nullopt;
}

}  // namespace

const char* ServedPortKey(ServedPort port) {
  return port == ServedPort::Aux ? "aux" : "line";
}

std::string RequestLine(const Request& request) {
  std::string line(kGreeting);
  if (request.kind == Request::Kind::Describe) return line + "describe\n";
  return line + "capture " + ServedPortKey(request.port) + '\n';
}

std::optional<Request> ParseRequest(std::string_view line) {
  if (!line.starts_with(kGreeting)) return std::nullopt;
  const std::string_view rest = line.substr(kGreeting.size());
  if (rest == "describe") return Request{Request::Kind::Describe, ServedPort::Line};
  constexpr std::string_view kCapture = "capture ";
  if (!rest.starts_with(kCapture)) return std::nullopt;
  // The whole remainder must be a port word: "capture aux" gives Aux, while the same line with a
  // space after it gives nothing.
  const std::optional<ServedPort> port = PortOfKey(rest.substr(kCapture.size()));
  if (!port) return std::nullopt;
  return Request{Request::Kind::Capture, *port};
}

std::string Printable(std::string_view text) {
  std::string printable(text);
  // The cast keeps bytes from 0x80 up, such as those of UTF-8 letters, from counting as negative
  // and being replaced.
  std::replace_if(
      printable.begin(), printable.end(),
      [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }, ' ');
  return printable;
}

std::string DescriptionText(const Description& description) {
  std::string text = "program " + Printable(description.program) + '\n';
  for (const ServedLine& line : description.lines) {
    text += std::string("port ") + ServedPortKey(line.port) + '\t' + Printable(line.com_port) +
            '\t' + Printable(line.device) + '\t' + Printable(line.adapter) + '\n';
  }
  return text + "end\n";
}

std::optional<Description> ParseDescription(std::string_view text) {
  Description description;
  bool has_program = false;
  std::vector<std::string_view> lines = Split(text, '\n');
  // The text ends with "end" and its line end: an empty part after it.
  if (lines.size() < 3 || !lines.back().empty() || lines[lines.size() - 2] != "end")
    return std::nullopt;
  // A text of the lines "program x" and "end" splits into these two and an empty part; dropping
  // the last two leaves the lines with content.
  lines.resize(lines.size() - 2);
  for (const std::string_view line : lines) {
    if (line.starts_with("program ") && !has_program) {
      description.program = std::string(line.substr(8));
      has_program = true;
      continue;
    }
    // A second program line ends up here and is refused, as is a port line before the program.
    if (!line.starts_with("port ") || !has_program) return std::nullopt;
    const std::vector<std::string_view> fields = Split(line.substr(5), '\t');
    if (fields.size() != 4) return std::nullopt;
    const std::optional<ServedPort> port = PortOfKey(fields[0]);
    if (!port) return std::nullopt;
    description.lines.push_back(
        {*port, std::string(fields[1]), std::string(fields[2]), std::string(fields[3])});
  }
  if (!has_program) return std::nullopt;
  return description;
}

}  // namespace volmar::tap
