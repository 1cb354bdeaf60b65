// What a simulated terminal keeps: everything the console's commands change,
// readable by tests and by the demo's terminal window.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace volmar::sim {

constexpr size_t kDisplayRows = 8;
constexpr size_t kDisplayColumns = 20;
constexpr size_t kMemorySize = 65536;
constexpr size_t kVersionLength = 40;
// What an unwritten byte of EEPROM or program memory reads.
constexpr uint8_t kErasedByte = 0xFF;

// Command 10, the fields as they came (packed BCD, weekday byte included).
struct ClockFields {
  uint8_t seconds = 0;
  uint8_t minutes = 0;
  uint8_t hours = 0;
  uint8_t weekday = 0;
  uint8_t day = 0;
  uint8_t month = 0;
  uint8_t year = 0;
  bool operator==(const ClockFields&) const = default;
};

// Command 122 block 16: the text scrolls through display row `row`, one
// character every `time` x 10 ms.
struct ScrollingText {
  bool active = false;
  uint8_t row = 0;
  uint8_t time = 0;
  std::string text;
  uint64_t started_us = 0;
  bool operator==(const ScrollingText&) const = default;
};

// Command 67: shows `length` EEPROM bytes from `address` at row and column.
struct DisplayCommand {
  uint8_t row = 0;
  uint8_t column = 0;
  uint16_t address = 0;
  uint8_t length = 0;
  bool operator==(const DisplayCommand&) const = default;
};

// Command 115: prints `length` EEPROM bytes from `address` on the auxiliary port.
struct EepromPrint {
  uint16_t address = 0;
  uint16_t length = 0;
  bool operator==(const EepromPrint&) const = default;
};

struct TerminalState {
  TerminalState();

  // Rows 1 to 8 at indices 0 to 7, 20 bytes each (code page 1254).
  std::array<std::string, kDisplayRows> display;
  ScrollingText scroll;
  bool output1 = false;
  bool output2 = false;
  int32_t counter0 = 0;
  int32_t counter1 = 0;
  int32_t encoder = 0;
  uint8_t inputs = 0;
  std::array<uint8_t, 8> nvram{};
  std::vector<uint8_t> eeprom;
  std::vector<uint8_t> program_memory;
  bool programming = false;
  // Set by the firmware block at 0xF000: whether the CRC it carries matches
  // the program area 0x1800 to 0xEFFF.
  std::optional<bool> firmware_crc_ok;
  uint16_t calibration = 0;
  uint8_t interface_flags = 0;
  // Command 25: its selector byte (5) and the mode.
  uint8_t mode_selector = 0;
  uint8_t mode = 0;
  std::optional<ClockFields> clock;
  std::optional<EepromPrint> last_eeprom_print;
  std::optional<DisplayCommand> last_display_command;
  // The parameter bytes of the last commands 54 (confirm) and 57 (query).
  std::vector<uint8_t> last_confirm;
  std::vector<uint8_t> last_query;
  // The data text the terminal answers a query (57) with, as record 12 (at
  // most 47 bytes of it).
  std::string data_text = "SAYIM 0042";
  // What left the auxiliary port's TX, and what arrived on its RX.
  std::vector<uint8_t> aux_sent;
  std::vector<uint8_t> aux_received;
  // The 40 bytes of the version record.
  std::string version;
  // Sent with every reply when set.
  std::optional<uint8_t> motor;

  bool operator==(const TerminalState&) const = default;
};

}  // namespace volmar::sim
