// What the console sent to a terminal that does not answer, split into the
// runs of its two timers: each exchange is heard three times (its attempts);
// a monitoring cycle starts with a poll and always holds the same exchanges;
// a version query of Timer2 is an exchange on its own between cycles.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/simulated_line.h"

namespace volmar::testing {

struct DeadLineExchange {
  uint8_t command = 0;
  uint64_t start_us = 0;  // when its first attempt was heard
};

struct TimerRun {
  bool version_query = false;  // else a monitoring cycle
  size_t first_exchange = 0;
  uint64_t start_us = 0;
};

// The exchanges of `heard`; a last one still under way is left out.
inline std::vector<DeadLineExchange> DeadLineExchanges(const std::vector<sim::Request>& heard) {
  std::vector<DeadLineExchange> exchanges;
  for (size_t i = 0; i + 3 <= heard.size(); i += 3) {
    EXPECT_EQ(heard[i + 1].payload, heard[i].payload) << "attempts of request " << i;
    EXPECT_EQ(heard[i + 2].payload, heard[i].payload) << "attempts of request " << i;
    exchanges.push_back({heard[i].payload.at(0), heard[i].time_us});
  }
  return exchanges;
}

// The runs of `exchanges`, whose cycles drive the outputs and scan the
// addresses as given; a last cycle still under way is left out.
inline std::vector<TimerRun> TimerRuns(const std::vector<DeadLineExchange>& exchanges, bool outputs,
                                       bool scan) {
  std::vector<uint8_t> cycle = {70, 89, 12};
  if (outputs) cycle.push_back(51);
  if (scan) cycle.push_back(99);
  std::vector<TimerRun> runs;
  for (size_t e = 0; e < exchanges.size();) {
    if (exchanges[e].command == 99) {
      runs.push_back({true, e, exchanges[e].start_us});
      ++e;
      continue;
    }
    if (e + cycle.size() > exchanges.size()) break;
    for (size_t k = 0; k < cycle.size(); ++k) {
      EXPECT_EQ(exchanges[e + k].command, cycle[k]) << "exchange " << e + k;
      if (exchanges[e + k].command != cycle[k]) return runs;
    }
    runs.push_back({false, e, exchanges[e].start_us});
    e += cycle.size();
  }
  return runs;
}

}  // namespace volmar::testing
