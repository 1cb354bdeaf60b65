// The baud items: each rate finds its item, and the link takes its reply wait
// from it.
#include "link/port/baud_items.h"

#include <gtest/gtest.h>

namespace volmar::testing {
namespace {

TEST(BaudItems, EachRateFindsItsItemAndItsReplyWait) {
  for (const BaudItem& item : kBaudItems) {
    EXPECT_EQ(FindBaudItem(item.rate), &item) << item.rate;
    EXPECT_EQ(BaudReplyWaitFor(item.rate), item.reply_wait_ms) << item.rate;
  }
  EXPECT_STREQ(StartBaudItem().name, "br3");
}

TEST(BaudItems, ARateNoItemOffersGetsTheLongestWait) {
  for (uint32_t rate : {0u, 4800u, 56000u, 230400u}) {
    EXPECT_EQ(FindBaudItem(rate), nullptr) << rate;
    EXPECT_EQ(BaudReplyWaitFor(rate), 100) << rate;
  }
}

}  // namespace
}  // namespace volmar::testing
