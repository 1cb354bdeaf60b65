#include "records/label_allocator.h"

#include <utility>
#include <vector>

#include "records/figure_query.h"
#include "records/unit_label.h"

namespace volmar::records {

namespace {

using Kind = RecordStoreError::Kind;

// Serialises the making of the label tables by stations that connect at once.
constexpr const char* kTablesLock = "5641353";

// The server's tables, made by the first station that allocates: the last
// number of each prefix, and every label given, by whom and when.
constexpr const char* kTables[] = {
    "CREATE TABLE IF NOT EXISTS label_counters (prefix TEXT PRIMARY KEY NOT NULL,"
    " last BIGINT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS unit_labels (label TEXT PRIMARY KEY NOT NULL,"
    " prefix TEXT NOT NULL, number BIGINT NOT NULL, station TEXT NOT NULL,"
    " allocated_utc TIMESTAMPTZ NOT NULL DEFAULT now())",
};

// One statement, committed as one: the prefix's counter moves on, and the
// label of its new number is kept unless another prefix's label already took
// that text ("A1" with six digits and "A10" with five both make "A1000001" of
// their first number), when no row comes back and the next number is tried. Row locks on the counter order the stations.
constexpr const char* kNext =
    "WITH counted AS (INSERT INTO label_counters AS c (prefix, last) VALUES (?1, 1)"
    " ON CONFLICT (prefix) DO UPDATE SET last = c.last + 1 RETURNING last)"
    " INSERT INTO unit_labels (label, prefix, number, station)"
    " SELECT ?1 || CASE WHEN length(last::text) >= ?2::int THEN last::text"
    " ELSE lpad(last::text, ?2::int, '0') END, ?1, last, ?3 FROM counted"
    " ON CONFLICT (label) DO NOTHING RETURNING label";

// Numbers tried in one allocation whose labels were all taken.
constexpr int kTries = 20;

// Runs one statement of the allocator's own on `server`.
std::vector<FigureRow> Run(PostgresStore& server, const char* sql,
                           std::vector<FigureParameter> parameters = {}) {
  return server.Figures({sql, std::move(parameters)});
}

}  // namespace

LabelAllocator::LabelAllocator(std::string url, std::string station, ServerLimits limits,
                               const CallStop* stop)
    : url_(std::move(url)), station_(std::move(station)), limits_(limits), stop_(stop) {}

LabelAllocator::~LabelAllocator() = default;

void LabelAllocator::Connect() {
  auto server = std::make_unique<PostgresStore>(url_, limits_, stop_);
  Run(*server, "BEGIN");
  try {
    Run(*server, "SELECT pg_advisory_xact_lock(?1::bigint)", {kTablesLock});
    for (const char* table : kTables) Run(*server, table);
    Run(*server, "COMMIT");
  } catch (...) {
    if (!server->given_up()) {
      try {
        Run(*server, "ROLLBACK");
      } catch (const RecordStoreError&) {
        // The connection goes with the store.
      }
    }
    throw;
  }
  server_ = std::move(server);
}

std::optional<std::string> LabelAllocator::TryNext(const ServerLabelScheme& scheme) {
  for (int attempt = 0; attempt < kTries; ++attempt) {
    const std::vector<FigureRow> rows =
        Run(*server_, kNext, {scheme.prefix, int64_t{scheme.digits}, station_});
    if (rows.empty()) continue;
    const std::string label = rows.front().empty() ? std::string() : FigureText(rows.front()[0]);
    // What the server says is checked as a label typed in would be.
    if (label.size() <= scheme.prefix.size() || !label.starts_with(scheme.prefix) ||
        CheckUnitLabel(label)) {
      throw RecordStoreError(Kind::Other, server_->Name(),
                             "the server gave a label that is none: " + ShownText(label));
    }
    return label;
  }
  return std::nullopt;
}

std::string LabelAllocator::Allocate(const ServerLabelScheme& scheme) {
  // A connection kept from the last unit may have been closed by the server
  // since (a restart): the allocation is tried once more on a new one. Not
  // after a call that was given up, which has used its time.
  std::optional<std::string> label;
  for (int connection = 0; !label; ++connection) {
    const bool kept = server_ != nullptr;
    if (!kept) Connect();
    try {
      label = TryNext(scheme);
      if (!label) {
        throw RecordStoreError(Kind::Other, server_->Name(),
                               "the next " + std::to_string(kTries) + " labels of the prefix " +
                                   ShownText(scheme.prefix) + " are taken");
      }
    } catch (const RecordStoreError& error) {
      const bool given_up = server_->given_up();
      server_.reset();
      if (!kept || given_up || connection > 0 || error.kind() != Kind::Unreachable) throw;
    }
  }
  return *label;
}

}  // namespace volmar::records
