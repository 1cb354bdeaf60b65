// A station's fixtures as the operator names them: `--slot PORT[=NAME]` on
// the command line, or `slot = PORT[=NAME]` lines in the configuration file,
// one per fixture. PORT is a com port, a device path or a /dev/serial/by-id
// or by-path name; NAME is what the records, the output and the tiles call
// the slot (its number from 1 when none is given). The first "=" ends the
// port, so a name may hold one.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace volmar::station {

struct SlotEntry {
  std::string port;
  std::string name;
  unsigned index = 1;  // the slot's place among the station's, from 1
};

// The longest name a slot takes, in bytes: the summary table and a tile
// still show it whole.
inline constexpr size_t kSlotNameLimit = 40;

enum class SlotEntryFault : uint8_t {
  NoPort,       // nothing before the "="
  EmptyName,    // an "=" with nothing after it
  NameNotUtf8,  // the name is no UTF-8 text
  NameControl,  // the name holds a control character
  NameTooLong,  // longer than kSlotNameLimit bytes
  SamePort,     // another slot names the same port (maybe by another name)
  SameName,     // another slot has the same name
};

struct SlotEntryError {
  SlotEntryFault fault;
  std::string text;   // the slot as it was written
  std::string other;  // SamePort, SameName: the other slot as it was written
};

// One slot as written, to be the `index`th of the station.
std::variant<SlotEntry, SlotEntryError> ParseSlotEntry(std::string_view text, unsigned index);

// The station's slots from their texts in order, each numbered from 1; the
// first that is refused, or two that name one port or bear one name.
std::variant<std::vector<SlotEntry>, SlotEntryError> ParseSlotEntries(
    std::span<const std::string> texts);

}  // namespace volmar::station
