// `volmar50-cli yield --html FILE`: the yield report as one self-contained
// HTML page, in the operator's language, numbers and dates in the locale's
// format.
#pragma once

#include <string>

#include "records/record_store.h"
#include "records/yield_figures.h"

namespace volmar::cli {

// The page of the runs `filter` picks, its figures read at once on
// connections `beside` opens when given. Throws what the store throws.
std::string YieldHtml(records::RecordStore& store, const records::YieldFilter& filter,
                      const records::StoreOpener& beside = {});

// Writes that page to `path` whole (cli/whole_file.h): 0, or the system's
// error number. Throws what the store throws.
int WriteYieldHtml(records::RecordStore& store, const records::YieldFilter& filter,
                   const std::string& path, const records::StoreOpener& beside = {});

}  // namespace volmar::cli
