/*
 * Picks the store that the reading commands query: a server URL wins over the station's local
 * file, and a file that is not there gives nullptr.
 */
#include "cli/records_source.h"

#include <filesystem>
#include <stdexcept>

#include "cli/messages.h"
#include "records/postgres_store.h"
#include "records/sqlite_store.h"

namespace volmar::cli {

std::unique_ptr<records::RecordStore> OpenRecordsToRead(const CliOptions& options) {
  if (!options.records_url.empty()) {
    if (records::UrlHasPassword(options.records_url)) {
      throw std::runtime_error(records::UrlForMessages(options.records_url) + ": " +
                               _("the server URL carries a password; put it in ~/.pgpass"));
    }
    return std::make_unique<records::PostgresStore>(options.records_url);
  }
  const std::string path = records::DefaultDatabasePath();
  // Tested before the store is constructed, so a missing path is a normal answer that the caller
  // must check for.
  if (!std::filesystem::exists(path)) return nullptr;
  return std::make_unique<records::SqliteStore>(path, records::SqliteStore::Access::Read);
}

}  // namespace volmar::cli
