#include "console/recording/record_pager.h"

#include <algorithm>

namespace volmar {

RecordPager::RecordPager(records::RecordStore& store, records::RecordFilter filter)
    : store_(store), filter_(std::move(filter)) {
  filter_.limit.reset();
}

std::vector<records::Record> RecordPager::Next(size_t count) {
  if (done_ || count == 0) return {};
  records::RecordFilter page = filter_;
  if (boundary_us_) {
    // Started before the boundary, or at it: those at it already returned
    // are left out below.
    const int64_t until = *boundary_us_ + 1;
    page.until_us = filter_.until_us ? std::min(*filter_.until_us, until) : until;
  }
  // Enough for `count` new ones even when every record at the boundary
  // comes back again.
  const size_t limit = count + at_boundary_.size();
  page.limit = limit;
  std::vector<records::Record> found = store_.Find(page);
  const bool exhausted = found.size() < limit;
  std::reverse(found.begin(), found.end());  // newest first

  std::vector<records::Record> fresh;
  fresh.reserve(std::min(count, found.size()));
  for (records::Record& record : found) {
    if (fresh.size() == count) break;
    const bool returned =
        boundary_us_ && record.started_us == *boundary_us_ &&
        std::find(at_boundary_.begin(), at_boundary_.end(), record.uuid) != at_boundary_.end();
    if (!returned) fresh.push_back(std::move(record));
  }
  if (fresh.empty()) {
    done_ = true;
    return fresh;
  }
  const int64_t oldest = fresh.back().started_us;
  if (!boundary_us_ || oldest != *boundary_us_) {
    boundary_us_ = oldest;
    at_boundary_.clear();
  }
  for (const records::Record& record : fresh)
    if (record.started_us == oldest) at_boundary_.push_back(record.uuid);
  // The store had no more, and every new one of them is taken.
  done_ = exhausted && fresh.size() < count;
  return fresh;
}

}  // namespace volmar
