/*
 * Turns the operator's slot texts into entries and stops at the first fault. Each text is split
 * and checked alone, then compared with the slots accepted before it, by resolved device and by
 * name.
 */
#include "station/slot_entry.h"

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
  const std::unique_ptr<char, decltype(&std::free)> resolved(realpath(port.c_str(), nullptr),
                                                             &std::free);
  // A path that cannot be resolved, such as an unplugged adapter's, is compared as written.
  // realpath allocates its result, hence the std::free deleter.
  return resolved ? std::string(resolved.get()) : port;
}

}  // namespace

std::variant<SlotEntry, SlotEntryError> ParseSlotEntry(std::string_view text, unsigned index) {
  const size_t equals = text.find('=');
  SlotEntry entry;
  // Without an "=" `equals` is npos, and substr then takes the whole text as the port.
  entry.port = std::string(text.substr(0, equals));
  entry.index = index;
  const auto refused = [text](SlotEntryFault fault) {
    return SlotEntryError{fault, std::string(text), {}};
  };
  if (entry.port.empty()) return refused(SlotEntryFault::NoPort);
  if (equals == std::string_view::npos) {
    entry.name = std::to_string(index);
    return entry;
  }
  entry.name = std::string(text.substr(equals + 1));
  if (entry.name.empty()) return refused(SlotEntryFault::EmptyName);
  if (const auto fault = records::CheckUnitLabel(entry.name)) {
    // Faults other than NotUtf8 are reported as NameControl.
    return refused(*fault == records::UnitLabelFault::NotUtf8 ? SlotEntryFault::NameNotUtf8
                                                              : SlotEntryFault::NameControl);
  }
  if (entry.name.size() > kSlotNameLimit) return refused(SlotEntryFault::NameTooLong);
  return entry;
}

std::variant<std::vector<SlotEntry>, SlotEntryError> ParseSlotEntries(
    std::span<const std::string> texts) {
  std::vector<SlotEntry> entries;
  std::vector<std::string> devices;
  for (size_t i = 0; i < texts.size(); ++i) {
    // Numbers start at 1, so the text at i = 0 becomes slot 1.
    auto parsed = ParseSlotEntry(texts[i], static_cast<unsigned>(i + 1));
    if (auto* error = std::get_if<SlotEntryError>(&parsed)) return std::move(*error);
    SlotEntry& entry = std::get<SlotEntry>(parsed);
    const std::string device = DeviceOf(entry.port);
    // `devices` runs parallel to `entries`, so j finds both. Default names take part too: after
    // "/dev/ttyUSB0=2", a second slot "/dev/ttyUSB1" is named "2" by its number and refused as
    // SameName.
    for (size_t j = 0; j < entries.size(); ++j) {
      if (devices[j] == device) return SlotEntryError{SlotEntryFault::SamePort, texts[i], texts[j]};
      if (entries[j].name == entry.name) {
        return SlotEntryError{SlotEntryFault::SameName, texts[i], texts[j]};
      }
    }
    devices.push_back(device);
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace volmar::station
