/*
 * Turns "port=name" texts into slot specs, or into an error with the refused text and its fault.
 * ParseSlotSpecs numbers the texts from 1, parses them one by one and holds each new slot against
 * those already accepted, since two slots may share neither a device nor a name. The first fault
 * ends the parse.
 */
#include "station/slot_spec.h"

#include <climits>
#include <cstdlib>
#include <memory>

#include "link/port/com_port.h"
#include "records/unit_label.h"

namespace volmar::station {

namespace {

// The device a port name stands for: a path through its symlinks (by-id
// and by-path names), a com port by its own name.
std::string DeviceOf(const std::string& port) {
  if (ComPortNamed(port)) return port;
  // Given a null buffer, realpath allocates its result with malloc, hence free. A path that does
  // not resolve gives null and is compared by its text.
  const std::unique_ptr<char, decltype(&std::free)> resolved(realpath(port.c_str(), nullptr),
                                                             &std::free);
  return resolved ? std::string(resolved.get()) : port;
}

}  // namespace

std::variant<SlotSpec, SlotSpecError> ParseSlotSpec(std::string_view text, unsigned index) {
  const size_t equals = text.find('=');
  SlotSpec spec;
  // Splits at the first '=' only: "a=b=c" is port "a" and name "b=c".
  spec.port = std::string(text.substr(0, equals));
  spec.index = index;
  const auto refused = [text](SlotSpecFault fault) {
    return SlotSpecError{fault, std::string(text), {}};
  };
  if (spec.port.empty()) return refused(SlotSpecFault::NoPort);
  if (equals == std::string_view::npos) {
    spec.name = std::to_string(index);
    return spec;
  }
  spec.name = std::string(text.substr(equals + 1));
  if (spec.name.empty()) return refused(SlotSpecFault::EmptyName);
  if (const auto fault = records::CheckUnitLabel(spec.name)) {
    return refused(*fault == records::UnitLabelFault::NotUtf8 ? SlotSpecFault::NameNotUtf8
                                                              : SlotSpecFault::NameControl);
  }
  if (spec.name.size() > kSlotNameLimit) return refused(SlotSpecFault::NameTooLong);
  return spec;
}

std::variant<std::vector<SlotSpec>, SlotSpecError> ParseSlotSpecs(
    std::span<const std::string> texts) {
  std::vector<SlotSpec> specs;
  std::vector<std::string> devices;
  for (size_t i = 0; i < texts.size(); ++i) {
    auto parsed = ParseSlotSpec(texts[i], static_cast<unsigned>(i + 1));
    if (auto* error = std::get_if<SlotSpecError>(&parsed)) return std::move(*error);
    SlotSpec& spec = std::get<SlotSpec>(parsed);
    const std::string device = DeviceOf(spec.port);
    for (size_t j = 0; j < specs.size(); ++j) {
      // A refused text returns at once, so `devices`, `specs` and `texts` share their indexes.
      // Default names count too: "a" and "b=1" clash on the name "1".
      if (devices[j] == device) return SlotSpecError{SlotSpecFault::SamePort, texts[i], texts[j]};
      if (specs[j].name == spec.name) {
        return SlotSpecError{SlotSpecFault::SameName, texts[i], texts[j]};
      }
    }
    devices.push_back(device);
    specs.push_back(std::move(spec));
  }
  return specs;
}

}  // namespace volmar::station
