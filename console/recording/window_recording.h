// The window's records: every service procedure started from the menus runs
// through the records layer's Recorder, with what the window knows of the
// run: the unit's label in force, the line's device and baud rate. While a
// label is in force, a run whose record cannot be started is not started: a
// box says why. Without a label a database that cannot be used never stops
// a test: the window tells it in its status bar and tests on, and tries the
// database again at the next run. A run whose record could not be completed
// is told in a box after the procedure's own last one. A configuration that
// cannot be used keeps the records on the station, and the status bar tells
// why.
#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include "link/link.h"
#include "procedures/operator.h"
#include "procedures/procedure_result.h"
#include "records/recorder.h"
#include "records/unit_label.h"

namespace volmar {

class WindowRecording final : public QObject {
  Q_OBJECT

 public:
  // Reads the configuration and opens the database `options` name (the
  // user's own by default); a server configured for the line is forwarded to
  // in the background.
  explicit WindowRecording(records::RecorderOptions options, QObject* parent = nullptr);
  // Within milliseconds, whatever the server does: the forwarding in flight
  // is cancelled, and what it did not send waits in the file.
  ~WindowRecording() override;

  // Runs `procedure` as a run of `procedure_name` (records::procedure::k...)
  // on the terminal at `address` that last reported `version`, and returns
  // its result. The record is started before the procedure's first request
  // and completed when it ends; when it cannot be started, the procedure is
  // held back while a label is in force, and goes on alone without one.
  ProcedureResult Run(const char* procedure_name, uint8_t address, const std::string& version,
                      Link& link, Operator& op, const records::Recorder::Procedure& procedure);

  // The unit's label for the runs that follow; empty for none. One that is
  // not printable text is refused with its fault, and then no label is in
  // force rather than the previous unit's.
  std::optional<records::UnitLabelFault> SetUnit(const QString& label);
  const QString& unit() const { return unit_; }
  // The line as "Kosulla" set it up: its device and what it is, its baud.
  void SetLine(const PortSetupResult& setup, uint32_t baud);

  // What the Station window's slots record with, each on its own thread.
  const records::RecorderOptions& options() const { return options_; }
  // A slot recorded a run: forwarded as the window's own are. From any
  // thread.
  void SlotRecorded();

  // The open database; nullptr while it cannot be used.
  records::Recorder* recorder() { return recorder_.get(); }
  // The station's file the runs are recorded in, open or not.
  std::string DatabasePath() const;
  // The record of the run under way, committed and not yet completed; empty
  // between runs.
  const std::string& running() const { return running_; }
  // Why the last run was not recorded; empty when it was.
  const QString& problem() const { return problem_; }
  // Records that wait for the line's server; none when no server is set.
  std::optional<size_t> waiting() const { return waiting_; }
  // What the status bar shows: the label in force, the records waiting for
  // the server, why records are not kept. Empty when there is nothing to tell.
  QString StatusText() const;

 signals:
  // The label, the waiting count or the problem changed.
  void StatusChanged();
  // A run's record was committed before its first request: running() names
  // it until Recorded.
  void Started();
  // A run was recorded.
  void Recorded();

 private:
  // Opens the database when it is not open; false, with the problem set,
  // when it cannot be used.
  bool Open();
  // Shows why a run with a label cannot start, and returns it stopped.
  ProcedureResult HoldBack(Operator& op, const QString& why);
  void SetProblem(const QString& problem);
  void SetWaiting(std::optional<size_t> waiting, const QString& error);

  records::RecorderOptions options_;
  std::unique_ptr<records::Recorder> recorder_;
  std::unique_ptr<records::Forwarder> forwarding_;
  QString configuration_problem_;  // why the configuration is not used
  QString unit_;
  std::string port_device_;
  std::string port_adapter_;
  uint32_t baud_ = 0;
  std::string running_;
  QString problem_;
  QString open_problem_;  // the store and why it could not be opened
  std::optional<size_t> waiting_;
  QString forward_error_;  // why the last forwarding stopped early
};

}  // namespace volmar
