// Figures read at once, each on a connection of its own to the same
// records: a long figure then no longer waits for the others. Without a way
// to open another connection, each is read on the one store when it is
// asked for, in turn. A figure that splits into parts (one measurement's
// values each) has its parts read at once the same way.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <vector>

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

// What `read` gives of each of `parts`, in the parts' order. They are read
// on `store` and, when `open` is given, on up to `readers` - 1 more
// connections at once, each reader taking the next part left as it
// finishes one. A reader that fails ends the others after their part, and
// its failure is thrown.
template <typename Part, typename Read>
auto ReadEachBeside(RecordStore& store, const StoreOpener& open, const std::vector<Part>& parts,
                    size_t readers, Read read)
    -> std::vector<decltype(read(store, parts.front()))> {
  std::vector<decltype(read(store, parts.front()))> each(parts.size());
  std::atomic<size_t> next = 0;
  const auto read_on = [&](RecordStore& on) {
    try {
      for (size_t i = next++; i < parts.size(); i = next++) each[i] = read(on, parts[i]);
    } catch (...) {
      next = parts.size();
      throw;
    }
  };
  std::vector<std::future<void>> others;
  const size_t more = open ? std::min(readers, parts.size()) : 1;
  for (size_t n = 1; n < more; ++n) {
    others.push_back(std::async(std::launch::async, [&open, &read_on, &next, &parts] {
      const std::unique_ptr<RecordStore> own = open();
      if (!own) {
        next = parts.size();
        throw std::runtime_error("the records could not be opened again");
      }
      read_on(*own);
    }));
  }
  std::exception_ptr failure;
  try {
    read_on(store);
  } catch (...) {
    failure = std::current_exception();
  }
  for (std::future<void>& other : others) {
    try {
      other.get();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
  return each;
}

}  // namespace volmar::records
