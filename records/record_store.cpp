/*
 * Builds the stores' exception: what() reads "store: reason", put together in the base before
 * either string is moved from.
 */
#include "records/record_store.h"

namespace volmar::records {

RecordStoreError::RecordStoreError(Kind kind, std::string store, std::string reason)
    : std::runtime_error(store + ": " + reason),
      kind_(kind),
      store_(std::move(store)),
      reason_(std::move(reason)) {}

}  // namespace volmar::records
