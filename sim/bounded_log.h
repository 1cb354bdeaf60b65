// Logs that a long-running simulated terminal keeps (requests heard, bytes of
// its auxiliary port) hold only their recent entries once bounded: at least
// the last `limit`, with older ones dropped in one go whenever twice as many
// have gathered, so trimming costs little per entry.
#pragma once

#include <cstddef>
#include <iterator>

namespace volmar::sim {

// `limit` 0 keeps everything.
template <typename Log>
void KeepRecent(Log& log, size_t limit) {
  if (limit == 0 || log.size() < 2 * limit) return;
  log.erase(log.begin(), std::prev(log.end(), static_cast<std::ptrdiff_t>(limit)));
}

}  // namespace volmar::sim
