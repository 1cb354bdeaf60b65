/*
 * Runs procedures through a Recorder and turns what goes wrong with the records into texts for the
 * operator. Run makes sure the database is open, hands the procedure to the recorder as a
 * callback, and then reads the recorded errors to choose between holding back, a status text and a
 * box. SetUnit and SetLine fill the fields that the next Run copies into its facts, so they have
 * to be called before it. Results of the background forwarding come back through this object's
 * event queue, and StatusText joins the label, the waiting count and the problems.
 */
#include "console/recording/window_recording.h"

#include <QFile>
#include <QStringList>
#include <exception>

#include "records/port_identity.h"
#include "records/record_store.h"

namespace volmar {
namespace {

QString ReasonText(const records::RecordStoreError& error) {
  using Kind = records::RecordStoreError::Kind;
  switch (error.kind()) {
    case Kind::Corrupt:
      return WindowRecording::tr("not a records database, or damaged");
    case Kind::Locked:
      return WindowRecording::tr("held by another program for too long");
    case Kind::NewerSchema:
      return WindowRecording::tr("written by a newer version of the program");
    case Kind::NotWritable:
      return WindowRecording::tr("cannot be written");
    case Kind::Full:
      return WindowRecording::tr("no space left on the device");
    case Kind::Unreachable:
      return WindowRecording::tr("cannot be reached");
    case Kind::Other:
      break;
  }
  // Reached for Kind::Other, which has no text of its own: the store's reason is shown
  // untranslated.
  return QString::fromStdString(error.reason());
}

// The store and why it failed.
QString StoreProblem(const records::RecordStoreError& error) {
  // Both values go in with one arg call, so a "%2" inside the file name is not taken for the place
  // of the reason.
  return QStringLiteral("%1: %2").arg(QFile::decodeName(error.store().c_str()), ReasonText(error));
}

}  // namespace

WindowRecording::WindowRecording(records::RecorderOptions options, QObject* parent)
    : QObject(parent), options_(std::move(options)) {
  try {
    options_.config = records::ReadRecordsConfig();
  } catch (const records::ConfigError& error) {
    // Its server and station cannot be trusted: nothing leaves the station.
    options_.local_only = true;
    configuration_problem_ =
        tr("Records stay on this station: %1").arg(QString::fromUtf8(error.what()));
  }
  // The result may be ignored here: a failure is kept in open_problem_ and problem_, and each Run
  // calls Open again while there is no recorder.
  Open();
}

// Members are destroyed in reverse order of declaration, so forwarding_ goes before the recorder_
// that started it.
WindowRecording::~WindowRecording() = default;

std::string WindowRecording::DatabasePath() const {
  return options_.database_path.empty() ? records::DefaultDatabasePath() : options_.database_path;
}

bool WindowRecording::Open() {
  if (recorder_) return true;
  try {
    recorder_ = records::OpenRecorder(options_);
  } catch (const records::RecordStoreError& error) {
    open_problem_ = StoreProblem(error);
    SetProblem(tr("Records are not kept: %1").arg(open_problem_));
    return false;
  } catch (const std::exception& error) {
    open_problem_ = QString::fromUtf8(error.what());
    SetProblem(tr("Records are not kept: %1").arg(open_problem_));
    return false;
  }
  if (recorder_->has_server() && !forwarding_) {
    // Gives the status bar a count at once, before the first forwarding result arrives.
    SetWaiting(recorder_->CountPending(), {});
    // Reported on the forwarding thread, shown on the window's.
    forwarding_ = recorder_->StartForwarding([this](const records::ForwardResult& result) {
      // The values are captured as copies because `result` is only a reference into the callback.
      // Queued to this object, the lambda runs on its thread, and waiting_ and forward_error_ are
      // not touched from the forwarding thread.
      QMetaObject::invokeMethod(
          this,
          [this, waiting = result.waiting, error = QString::fromStdString(result.error)] {
            SetWaiting(waiting, error);
          },
          Qt::QueuedConnection);
    });
  }
  return true;
}

ProcedureResult WindowRecording::Run(const char* procedure_name, uint8_t address,
                                     const std::string& version, Link& link, Operator& op,
                                     const records::Recorder::Procedure& procedure) {
  // A unit's label asks for its record: without one, the unit is not tested.
  const bool required = !unit_.isEmpty();
  // Open has just set open_problem_ when it returns false, so the box names the present reason.
  // Without a label the procedure runs directly with the caller's operator, and neither Started
  // nor Recorded is emitted.
  if (!Open()) return required ? HoldBack(op, open_problem_) : procedure(op);
  records::RunFacts facts;
  facts.unit = unit_.toStdString();
  facts.address = address;
  facts.version = version;
  facts.procedure = procedure_name;
  facts.port_device = port_device_;
  facts.port_adapter = port_adapter_;
  facts.baud = baud_;
  facts.required = required;
  facts.started = [this](const records::Record& record) {
    running_ = record.uuid;
    emit Started();
  };
  // The procedure runs once whatever the records do: what it returned is
  // kept here in case the recorder fails after it.
  std::optional<ProcedureResult> result;
  // The recorder chooses the operator the procedure talks to, so the procedure must use `noting`
  // and not the captured `op`.
  const auto run = [&](Operator& noting) {
    result = procedure(noting);
    return *result;
  };
  try {
    const records::RecordedRun recorded = recorder_->Run(facts, link, op, run);
    running_.clear();
    if (recorded.held_back) return HoldBack(op, StoreProblem(*recorded.start_error));
    // A start error without held_back means the procedure ran unrecorded: the status bar tells it,
    // and no box interrupts the test.
    if (recorded.start_error) {
      SetProblem(tr("Records are not kept: %1").arg(StoreProblem(*recorded.start_error)));
    } else if (recorded.end_error) {
      const QString why = StoreProblem(*recorded.end_error);
      SetProblem(tr("Records are not kept: %1").arg(why));
      // After the procedure's own last box.
      op.ShowMessage(tr("The procedure has ended, but its record could not be completed: the "
                        "records show it as interrupted.\n%1")
                         .arg(why)
                         .toStdString());
    } else {
      // A run recorded from start to end clears the problem an earlier one left in the status bar.
      SetProblem({});
    }
  } catch (const std::exception& error) {
    running_.clear();
    SetProblem(tr("Records are not kept: %1").arg(QString::fromUtf8(error.what())));
  }
  // No result was kept, so the procedure is called here with the plain operator, and the forwarder
  // is not woken.
  if (!result) return procedure(op);
  // Also reached when the record could not be started or completed, as long as there is a result;
  // listeners of Recorded should not take it as proof of a complete record.
  if (forwarding_) forwarding_->Poke();
  emit Recorded();
  return *result;
}

ProcedureResult WindowRecording::HoldBack(Operator& op, const QString& why) {
  SetProblem(tr("Records are not kept: %1").arg(why));
  const std::string text =
      tr("The procedure was not started: the record of unit %1 cannot be written.\n%2")
          .arg(unit_, why)
          .toStdString();
  op.ShowMessage(text);
  return {ProcedureOutcome::Stopped, text};
}

std::optional<records::UnitLabelFault> WindowRecording::SetUnit(const QString& label) {
  // A scanner's own suffix (Enter, TAB) is no part of the label.
  const QString trimmed = label.trimmed();
  const std::optional<records::UnitLabelFault> fault =
      records::CheckUnitLabel(trimmed.toStdString());
  const QString taken = fault ? QString() : trimmed;
  // Scanning the label already in force again changes nothing and emits no signal.
  if (taken != unit_) {
    unit_ = taken;
    emit StatusChanged();
  }
  return fault;
}

void WindowRecording::SetLine(const PortSetupResult& setup, uint32_t baud) {
  // The path and the adapter come from the port's facts when there are any; otherwise the device
  // stands as set up and the adapter is cleared, so that of an earlier line is not recorded.
  port_device_ = setup.facts ? setup.facts->path : setup.device;
  port_adapter_ = setup.facts ? records::AdapterIdentity(*setup.facts) : std::string();
  baud_ = baud;
}

QString WindowRecording::StatusText() const {
  QStringList parts;
  if (!unit_.isEmpty()) parts << tr("Unit: %1").arg(unit_);
  // Both no count and a count of zero leave this part out, and with it any forwarding error.
  if (waiting_ && *waiting_ > 0) {
    parts << (forward_error_.isEmpty()
                  ? tr("Waiting for the server: %1").arg(*waiting_)
                  : tr("Waiting for the server: %1 (%2)").arg(*waiting_).arg(forward_error_));
  }
  if (!problem_.isEmpty()) parts << problem_;
  if (!configuration_problem_.isEmpty()) parts << configuration_problem_;
  return parts.join(QStringLiteral("   "));
}

void WindowRecording::SetProblem(const QString& problem) {
  if (problem == problem_) return;
  problem_ = problem;
  emit StatusChanged();
}

void WindowRecording::SetWaiting(std::optional<size_t> waiting, const QString& error) {
  if (waiting == waiting_ && error == forward_error_) return;
  waiting_ = waiting;
  forward_error_ = error;
  emit StatusChanged();
}

void WindowRecording::SlotRecorded() {
  // Queued so that the forwarder is woken and Recorded is emitted on this object's thread,
  // whichever slot's thread called.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (forwarding_) forwarding_->Poke();
        emit Recorded();
      },
      Qt::QueuedConnection);
}

}  // namespace volmar
