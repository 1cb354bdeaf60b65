// Unit labels allocated by the line's PostgreSQL server: a counter per
// prefix and every label given kept under a unique constraint, so that no
// two stations, and no two slots of one, ever give one label twice. A label
// is never made up on the station: without the server there is none.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "records/postgres_store.h"

namespace volmar::records {

// How a plan's units are labelled: the prefix, then the counter's number
// with zeros in front up to `digits` (a larger number takes more).
struct ServerLabelScheme {
  std::string prefix;
  unsigned digits = 6;
};

inline constexpr unsigned kMaxLabelDigits = 18;

// Each call to the server: a unit waits this long at most before it is
// told that its label cannot be allocated.
inline constexpr ServerLimits kLabelLimits{std::chrono::milliseconds(5000),
                                           std::chrono::milliseconds(5000)};

// One connection to the server, made at the first allocation and kept for
// the next units. Not shared between threads: each slot has its own.
class LabelAllocator {
 public:
  // `station` is kept beside each label this allocator is given. Calls end
  // at once when `stop` (when given; it outlives the allocator) is stopped.
  LabelAllocator(std::string url, std::string station, ServerLimits limits = kLabelLimits,
                 const CallStop* stop = nullptr);
  ~LabelAllocator();
  LabelAllocator(const LabelAllocator&) = delete;
  LabelAllocator& operator=(const LabelAllocator&) = delete;

  // The next label of `scheme`, committed on the server before it is
  // returned. Called before a unit's record is started, never inside a
  // step. Throws RecordStoreError when the server cannot be reached, does
  // not answer within the limits, refuses, or gives no usable label; the
  // unit then must not start. A label committed whose answer was lost is
  // never given again: its number is skipped.
  std::string Allocate(const ServerLabelScheme& scheme);

 private:
  void Connect();
  std::optional<std::string> TryNext(const ServerLabelScheme& scheme);

  std::string url_;
  std::string station_;
  ServerLimits limits_;
  const CallStop* stop_;
  std::unique_ptr<PostgresStore> server_;
};

}  // namespace volmar::records
