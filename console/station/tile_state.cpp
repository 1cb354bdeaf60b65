/*
 * Works out what one tile shows from two inputs, the operator's Enter and the slot's events,
 * without touching a widget. SetPlan clears everything and stores the step names; an accepted
 * Enter clears the last unit's results but keeps the plan; Apply then moves the phase, step, texts
 * and failure on with each event. The step names also give the step count, so a step number from
 * an event is checked against them before it picks a name.
 */
#include "console/station/tile_state.h"

#include <QCoreApplication>
#include <algorithm>

#include "records/unit_label.h"

namespace volmar {
namespace {

QString Tr(const char* text) {
  return QCoreApplication::translate("StationTile", text);
}

// A failed step in one line: its name, then why: the message it ended with
// (a procedure's, or the line's when no answer came), else the
// measurements that failed with their values and limits.
QString FailureText(const QString& step_name, const SlotEvent& ended) {
  const QString why = ended.text.isEmpty() ? ended.lines.join(QStringLiteral("; ")) : ended.text;
  if (why.isEmpty()) return step_name;
  // Both texts go in through one arg call, so a "%2" inside a step's name stays as it is instead
  // of being filled in.
  return Tr(QT_TRANSLATE_NOOP("StationTile", "%1: %2")).arg(step_name, why);
}

}  // namespace

void TileState::SetPlan(QStringList step_names, bool server_labels) {
  *this = TileState{};
  step_names_ = std::move(step_names);
  server_labels_ = server_labels;
}

TileState::Entry TileState::Enter(const QString& typed) {
  if (phase_ == Phase::Running) return Entry::Busy;
  if (server_labels_) {
    // A label is never taken from anywhere but the server.
    if (!typed.isEmpty()) return Entry::Scanned;
  } else {
    if (typed.isEmpty()) return Entry::Empty;
    if (!has_plan()) return Entry::NoPlan;
    if (records::CheckUnitLabel(typed.toStdString())) return Entry::BadLabel;
  }
  // Reached without a plan only when the server gives the labels; the other branch has already
  // returned.
  if (!has_plan()) return Entry::NoPlan;
  TileState next;
  next.step_names_ = step_names_;
  next.server_labels_ = server_labels_;
  *this = next;
  label_ = typed;
  phase_ = Phase::Running;
  current_step_ = 0;
  return Entry::Start;
}

void TileState::Apply(const SlotEvent& event) {
  switch (event.kind) {
    case SlotEvent::Kind::Started:
      phase_ = Phase::Running;
      if (!event.label.isEmpty()) label_ = event.label;
      current_step_ = 0;
      break;
    case SlotEvent::Kind::Labelled:
      label_ = event.label;
      break;
    case SlotEvent::Kind::StepStarted:
      if (event.step >= 0 && event.step < step_names_.size()) current_step_ = event.step;
      step_percent_ = 0;
      step_text_.clear();
      break;
    case SlotEvent::Kind::Text:
      step_text_ = event.text;
      break;
    case SlotEvent::Kind::Progress:
      step_percent_ = std::clamp(event.percent, 0, 100);
      break;
    case SlotEvent::Kind::AttemptEnded:
      step_text_ = event.lines.isEmpty() ? event.text : event.lines.join(QStringLiteral("; "));
      step_percent_ = 0;
      break;
    case SlotEvent::Kind::StepEnded: {
      const QString name =
          event.step >= 0 && event.step < step_names_.size() ? step_names_[event.step] : QString();
      QString line = (event.passed ? QStringLiteral("\u2714 ") : QStringLiteral("\u2718 ")) + name;
      if (!event.lines.isEmpty())
        line += QStringLiteral(": ") + event.lines.join(QStringLiteral("; "));
      else if (!event.text.isEmpty())
        line += QStringLiteral(": ") + event.text;
      step_lines_ << line;
      // The first failed step keeps its place under the verdict; later failures only add their
      // lines to the list.
      if (!event.passed && failure_.isEmpty()) failure_ = FailureText(name, event);
      steps_ended_ = std::max(steps_ended_, event.step + 1);
      // With 3 steps, the end of step 2 gives min(3, 2) = 2, so the last step stays current.
      current_step_ = std::min<int>(event.step + 1, static_cast<int>(step_names_.size()) - 1);
      step_percent_ = 0;
      step_text_.clear();
      break;
    }
    case SlotEvent::Kind::Ended:
      phase_ = event.outcome == ProcedureOutcome::Passed ? Phase::Passed : Phase::Failed;
      // A run that ended before any step did (a line lost at once) says why.
      if (phase_ == Phase::Failed && failure_.isEmpty()) failure_ = event.text;
      break;
    case SlotEvent::Kind::Refused:
      phase_ = Phase::Refused;
      failure_ = event.text;
      break;
  }
}

QString TileState::current_step_name() const {
  if (current_step_ < 0 || current_step_ >= step_names_.size()) return {};
  return step_names_[current_step_];
}

int TileState::progress() const {
  if (step_names_.isEmpty()) return 0;
  if (ended()) return kProgressMax;
  const int count = static_cast<int>(step_names_.size());
  const int done = std::min(steps_ended_, count);
  // Multiplying before the integer division keeps the fraction: with 4 steps, 1 ended and the
  // current one at 50 percent, (100 + 50) * 1000 / 400 = 375. Once all steps have ended the
  // percentage is left out, so the result cannot pass kProgressMax.
  return (done * 100 + (done < count ? step_percent_ : 0)) * kProgressMax / (count * 100);
}

}  // namespace volmar
