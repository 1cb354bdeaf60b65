// Figures read at once, each on a connection of its own to the same
// records: a long figure then no longer waits for the others. Without a way
// to open another connection, each is read on the one store when it is
// asked for, in turn.
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <stdexcept>

#include "records/record_store.h"

namespace volmar::records {

// Opens another connection to the records a store reads.
using StoreOpener = std::function<std::unique_ptr<RecordStore>()>;

// What `read` gives of the records, read beside the caller's own work when
// `open` is given, else on `store` when the result is asked for.
template <typename Read>
auto ReadBeside(RecordStore& store, const StoreOpener& open, Read read)
    -> std::future<decltype(read(store))> {
  if (!open) return std::async(std::launch::deferred, [&store, read] { return read(store); });
  return std::async(std::launch::async, [open, read] {
    const std::unique_ptr<RecordStore> own = open();
    if (!own) throw std::runtime_error("the records could not be opened again");
    return read(*own);
  });
}

}  // namespace volmar::records
