// Bytes on their way: runs sent at different times arrive in time order, and
// a queue that is taken from while more keeps coming holds just what is
// still on its way.
#include "sim/timed_queue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace volmar::sim {
namespace {

using Bytes = std::vector<uint8_t>;

void PushRun(TimedQueue& queue, const std::vector<TimedByte>& run) {
  queue.PushRun(run.size(), [&run](size_t i) { return run[i]; });
}

Bytes TakeAll(TimedQueue& queue, uint64_t now_us) {
  Bytes taken(64);
  taken.resize(queue.Take(taken.data(), taken.size(), now_us));
  return taken;
}

TEST(TimedQueue, RunsAreMergedInTimeOrderAndALaterOneComesAfterAnEqualTime) {
  TimedQueue queue;
  PushRun(queue, {{10, 'a'}, {20, 'b'}, {30, 'c'}, {40, 'd'}});
  // A reply that started while the first was still on its way.
  PushRun(queue, {{15, 'x'}, {20, 'y'}, {35, 'z'}});
  queue.Push({5, 'n'});
  EXPECT_EQ(queue.NextUs(), 5u);
  EXPECT_EQ(queue.Arrived(20), 5u);
  EXPECT_EQ(TakeAll(queue, 20), (Bytes{'n', 'a', 'x', 'b', 'y'}));
  EXPECT_EQ(TakeAll(queue, 20), Bytes{});
  EXPECT_EQ(queue.NextUs(), 30u);
  EXPECT_EQ(TakeAll(queue, 100), (Bytes{'c', 'z', 'd'}));
  EXPECT_TRUE(queue.empty());
  EXPECT_EQ(queue.NextUs(), std::numeric_limits<uint64_t>::max());
}

TEST(TimedQueue, TakesNoMoreThanAsked) {
  TimedQueue queue;
  PushRun(queue, {{1, 'a'}, {2, 'b'}, {3, 'c'}});
  uint8_t two[2] = {};
  ASSERT_EQ(queue.Take(two, 2, 10), 2u);
  EXPECT_EQ(two[0], 'a');
  EXPECT_EQ(two[1], 'b');
  EXPECT_EQ(TakeAll(queue, 10), Bytes{'c'});
}

TEST(TimedQueue, DropsWhatArrivedBeforeATimeAndKeepsWhatArrivesThen) {
  TimedQueue queue;
  PushRun(queue, {{10, 'a'}, {20, 'b'}, {30, 'c'}});
  queue.DropBefore(20);
  EXPECT_EQ(TakeAll(queue, 100), (Bytes{'b', 'c'}));
}

// A terminal that talks on while the console reads: taken bytes are moved
// out as the queue goes, and what stays compares equal to a queue that only
// ever held it.
TEST(TimedQueue, ATalkingLineHoldsOnlyWhatIsOnItsWay) {
  TimedQueue queue;
  uint64_t t = 0;
  for (int round = 0; round < 1000; ++round) {
    PushRun(queue, {{t + 1, 'p'}, {t + 2, 'q'}, {t + 3, 'r'}});
    ASSERT_EQ(TakeAll(queue, t + 2), (round == 0 ? Bytes{'p', 'q'} : Bytes{'r', 'p', 'q'}));
    t += 3;
  }
  TimedQueue only_the_last;
  only_the_last.Push({t, 'r'});
  EXPECT_EQ(queue, only_the_last);
}

}  // namespace
}  // namespace volmar::sim
