// The baud rates the console offers, in the order of the COM menu, each with
// what choosing it sets: the reply wait the link takes as BaudReplyWait, and
// the termios speed the port is set to. The window's COM menu, the port and
// the command line's --baud all read this one table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace volmar {

struct BaudItem {
  const char* name;        // the COM menu item that offers the rate
  uint32_t rate;           // in baud; the item's caption too
  uint16_t reply_wait_ms;  // BaudReplyWait with this item marked
  uint32_t speed;          // the termios speed code of the rate
};

inline constexpr size_t kBaudItemCount = 5;
// Defined where the termios codes are known, so that no reader of the table
// takes in the terminal interface's macros.
extern const std::array<BaudItem, kBaudItemCount> kBaudItems;

// The item marked when the window opens, and the command line's default.
const BaudItem& StartBaudItem();
// The item of `rate`; nullptr for a rate the console does not offer.
const BaudItem* FindBaudItem(uint32_t rate);
// The default reply wait for a baud rate: its item's; for a rate no item
// offers (which the port refuses), the longest of all.
uint16_t BaudReplyWaitFor(uint32_t baud);

}  // namespace volmar
