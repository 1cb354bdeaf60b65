/*
 * Holds the table of offered rates and searches it by rate, so that a rate without a row gives a
 * null item but still a usable wait.
 */
#include "link/port/baud_items.h"

#include <termios.h>

#include <algorithm>

namespace volmar {

static_assert(sizeof(speed_t) <= sizeof(uint32_t), "a termios speed code fits the table");

const std::array<BaudItem, kBaudItemCount> kBaudItems = {{
    {"br0", 9600, 100, B9600},
    {"br1", 19200, 75, B19200},
    {"br2", 38400, 50, B38400},
    {"br3", 57600, 50, B57600},
    {"br4", 115200, 50, B115200},
}};

const BaudItem& StartBaudItem() {
  // Index 3 is the 57600 row; a row inserted before it would change the default.
  return kBaudItems[3];
}

const BaudItem* FindBaudItem(uint32_t rate) {
  const auto found = std::find_if(kBaudItems.begin(), kBaudItems.end(),
                                  [rate](const BaudItem& item) { return item.rate == rate; });
  return found == kBaudItems.end() ? nullptr : &*found;
}

uint16_t BaudReplyWaitFor(uint32_t baud) {
  if (const BaudItem* item = FindBaudItem(baud)) return item->reply_wait_ms;
  uint16_t longest = 0;
  // A rate of 14400 matches no row, so this yields 100, the wait of the 9600 row.
  for (const BaudItem& item : kBaudItems) longest = std::max(longest, item.reply_wait_ms);
  return longest;
}

}  // namespace volmar
