// Keeps a record of each procedure run: the one place where the window and
// volmar50-cli start a record, run the procedure and complete the record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "link/link.h"
#include "procedures/operator.h"
#include "procedures/procedure_result.h"
#include "records/forwarder.h"
#include "records/label_allocator.h"
#include "records/record.h"
#include "records/record_store.h"
#include "records/records_config.h"
#include "records/sqlite_store.h"

namespace volmar::records {

// What the caller knows of a run before it starts.
struct RunFacts {
  std::string unit;  // the label in force; empty for none
  uint8_t address = 0;
  std::string version;    // the version text the terminal last reported
  std::string procedure;  // one of procedure::k...
  std::string port_device;
  std::string port_adapter;
  uint32_t baud = 0;
  // The run was asked to be recorded: when its record cannot be started,
  // the procedure is held back before its first request.
  bool required = false;
  // A plan's run: its identity, recorded from the start, and what gives its
  // steps (as JSON) when the run has ended.
  std::optional<PlanFacts> plan;
  std::function<std::string()> plan_steps;
  // The station's fixture the run is on; none for the main window and a
  // run on one line.
  std::optional<SlotFacts> slot;
  // Told, on the procedure's thread, once the record is committed and before
  // the procedure's first request: from then until Run returns, the run is
  // under way.
  std::function<void(const Record& record)> started;
};

// Who records: the same for every run of a program.
struct Station {
  std::string station;          // StationName(config)
  std::string login;            // LoginName()
  std::string program_version;  // e.g. "10.0"
};

struct RecordedRun {
  // As the procedure returned it; meaningless when it was held back.
  ProcedureResult result;
  Record record;  // as it was written
  // The record of a run that required one could not be started, and the
  // procedure sent nothing: it did not run, or ended at its file dialog.
  bool held_back = false;
  // Why the record could not be started: the run went on unrecorded unless
  // it was held back.
  std::optional<RecordStoreError> start_error;
  // The procedure ran but the end of its record could not be written: the
  // store holds it as "interrupted".
  std::optional<RecordStoreError> end_error;
};

class Recorder {
 public:
  // `local` keeps every record; with a `server_url`, a forwarder sends them
  // on.
  Recorder(std::unique_ptr<SqliteStore> local, Station station, std::string server_url = {});
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  using Procedure = std::function<ProcedureResult(Operator& op)>;
  // Runs with the record committed, before the procedure: the command line
  // asks the terminal's version there, into the record it is handed.
  using BeforeProcedure = std::function<void(Record& record)>;

  // Starts and commits the record before the first request, runs
  // `procedure` with an operator that passes everything on to `op` and notes
  // the message boxes, the file sent and the blocks that took more than one
  // attempt, and completes the record with the outcome. A procedure that
  // begins with a file dialog has its record started once a file is chosen:
  // a cancelled dialog leaves none. The duration is the procedure's own time
  // on `link`'s clock, without `before` and the operator's boxes and
  // dialogs. A version query that passed records the version its text
  // reports.
  RecordedRun Run(const RunFacts& facts, Link& link, Operator& op, const Procedure& procedure,
                  const BeforeProcedure& before = {});

  // The forwarder of this recorder's file to its server, started; null
  // without a server.
  std::unique_ptr<Forwarder> StartForwarding(
      Forwarder::Report report = {}, ServerLimits limits = {},
      Forwarder::FirstAttempt first = Forwarder::FirstAttempt::AtOnce) const;
  // The records that wait for the server, as this recorder's file tells.
  size_t CountPending();
  bool has_server() const { return !server_url_.empty(); }
  // An allocator of unit labels on this recorder's server, in this
  // station's name, its calls ended by `stop` (when given; it outlives the
  // allocator); null without a server. One per thread: each slot takes its
  // own and calls its Allocate once per unit, before the unit's Run.
  std::unique_ptr<LabelAllocator> NewLabelAllocator(const CallStop* stop = nullptr) const;
  // The server's URL without its password.
  std::string ServerName() const;

  SqliteStore& local() { return *local_; }
  const Station& station() const { return station_; }

  // The clock of the records' start and end (UTC microseconds); tests set
  // their own.
  void set_utc_clock(std::function<int64_t()> clock) { utc_now_us_ = std::move(clock); }

 private:
  std::unique_ptr<SqliteStore> local_;
  Station station_;
  std::string server_url_;
  std::function<int64_t()> utc_now_us_;
};

// Where a program's records go, as the command line or the window asks.
struct RecorderOptions {
  std::string database_path = {};  // empty: DefaultDatabasePath()
  std::string server_url = {};     // empty: the configuration's
  std::string program_version = {};
  // The configuration, read once by the program (ReadRecordsConfig).
  RecordsConfig config = {};
  // Forwards to no server, whatever the configuration names: runs on
  // simulated terminals stay on the station.
  bool local_only = false;
};

// Opens the station's file. Throws RecordStoreError when the file cannot be
// used, std::runtime_error for a server URL that is refused.
std::unique_ptr<Recorder> OpenRecorder(const RecorderOptions& options);

}  // namespace volmar::records
