// The records a filter wants, newest first, a page at a time: a window onto a
// million records reads only the pages it shows. Each page is asked of the
// store as "the newest N started before the last one read", so a page costs
// the same wherever it lies; records that started in the same microsecond as
// the last one read are told apart by their UUID.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/record_store.h"

namespace volmar {

class RecordPager {
 public:
  RecordPager(records::RecordStore& store, records::RecordFilter filter);

  // The next at most `count` records, newest first; throws
  // records::RecordStoreError as the store does.
  std::vector<records::Record> Next(size_t count);
  // Every record the filter wants has been returned.
  bool done() const { return done_; }

 private:
  records::RecordStore& store_;
  records::RecordFilter filter_;
  bool done_ = false;
  // The start of the oldest record returned, and the UUIDs of those returned
  // that started then.
  std::optional<int64_t> boundary_us_;
  std::vector<std::string> at_boundary_;
};

}  // namespace volmar
