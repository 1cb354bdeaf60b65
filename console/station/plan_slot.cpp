/*
 * Runs one station slot for the window and turns what the slot tells into SlotEvents, posted
 * through events(). PlanSlots keeps the setup in a maker that builds a PlanSlot from a port, a
 * plan and its files; the constructor works out the device and its adapter, then creates the slot.
 * Start hands over a unit, after which the observer methods report the run through its steps and
 * attempts to RunEnded, which posts Refused for a unit that was not tested and Ended for one that
 * was. Those methods run on the slot's thread, so they only read members and build an event of
 * their own.
 */
#include "console/station/plan_slot.h"

#include <QCoreApplication>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "console/code_page_1254.h"
#include "console/connection_text.h"
#include "console/station/port_refusal_text.h"
#include "link/clock.h"
#include "link/port/com_port.h"
#include "link/port/host_port_provider.h"
#include "link/port/serial_discovery.h"
#include "plans/measured_value.h"
#include "records/port_identity.h"

namespace volmar {
namespace {

// The context must be the one that the QT_TRANSLATE_NOOP marks name, or the lookup finds no
// translation and returns the text as it is.
QString Tr(const char* text) {
  return QCoreApplication::translate("StationTile", text);
}

// The length is passed along because a string_view need not end in a null byte.
QString Utf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// "inputs = 1, limit == 3": what a measurement took and what it was held to.
QStringList MeasurementLines(const plans::AttemptResult& attempt) {
  QStringList lines;
  for (const plans::MeasurementResult& m : attempt.measurements) {
    QString value = std::holds_alternative<std::monostate>(m.value)
                        ? Tr(QT_TRANSLATE_NOOP("StationTile", "no value"))
                        : Utf8(plans::ValueText(m.value));
    if (!m.unit.empty()) value += QLatin1Char(' ') + Utf8(m.unit);
    // All three in one call, so that a "%2" inside a stored name is not taken for a place to fill.
    lines << Tr(QT_TRANSLATE_NOOP("StationTile", "%1 = %2, limit %3"))
                 .arg(Utf8(m.name), value, Utf8(m.validator.Describe()));
  }
  return lines;
}

// The failing measurements alone, when some passed.
QStringList FailedLines(const plans::AttemptResult& attempt) {
  // Works on a copy, as the caller's attempt is const and MeasurementLines takes a whole one. Of
  // three measurements with one failed, that one is listed; when none is marked failed, all three
  // are, so that a failed attempt still shows what it measured.
  plans::AttemptResult failed = attempt;
  std::erase_if(failed.measurements, [](const plans::MeasurementResult& m) { return m.passed; });
  return MeasurementLines(failed.measurements.empty() ? attempt : failed);
}

// The device a port names, and the adapter behind it when it is one: found
// as the slot's open will find it, opening nothing to tell.
std::pair<std::string, QString> DeviceAndAdapter(const std::string& port, const SerialHost& host) {
  std::string device;
  if (ComPortNamed(port)) {
    SystemClock clock;
    if (const auto facts = HostPortProvider(clock, host).DeviceFor(port)) device = facts->path;
  } else {
    std::string path = port;
    // A name without a slash is looked for under by-id and, if it is not there, taken to be under
    // by-path. The second is not checked, so a device that is not plugged in still yields a path.
    if (port.find('/') == std::string::npos) {
      path = host.dev + "/serial/by-id/" + port;
      std::error_code missing;
      if (!std::filesystem::exists(path, missing)) path = host.dev + "/serial/by-path/" + port;
    }
    std::error_code error;
    // Follows the links to the node itself, the form compared with the scan below. A path that
    // does not exist is no error here; on a real error the path is kept unresolved.
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
    device = error ? path : canonical.string();
  }
  const SerialPortScan scan = ScanSerialPorts(host, ScanScope::AdaptersOnly);
  const auto adapter =
      std::find_if(scan.ports.begin(), scan.ports.end(),
                   [&](const SerialPortFacts& facts) { return facts.path == device; });
  if (!device.empty() && adapter != scan.ports.end())
    return {device, Utf8(records::AdapterIdentity(*adapter))};
  // No adapter matched: the port stands alone when its device is unknown or the same text,
  // otherwise both are given, as in "com1: (/dev/ttyS0)".
  return {device, device.empty() || device == port
                      ? Utf8(port)
                      : QStringLiteral("%1 (%2)").arg(Utf8(port), Utf8(device))};
}

// The terminal's texts (code page 1254) as the records keep them.
std::string TerminalTextUtf8(std::string_view bytes) {
  return DecodeFromTerminal(bytes).toStdString();
}

}  // namespace

QStringList StationPortChoices(const SerialHost& host) {
  // These two are offered whether or not the host has such ports; the adapters follow in the
  // scan's order.
  QStringList choices{QStringLiteral("com1:"), QStringLiteral("com2:")};
  for (const SerialPortFacts& facts : ScanSerialPorts(host, ScanScope::AdaptersOnly).ports)
    choices << QString::fromStdString(facts.path);
  return choices;
}

SlotMaker PlanSlots(PlanSlotSetup setup) {
  // The maker owns the setup and copies from it on each call, so one maker can serve several
  // slots.
  return [setup = std::move(setup)](const SlotPort& port, const plans::Plan& plan,
                                    const plans::PinnedFiles& files) {
    station::SlotWork work;
    work.plan = &plan;
    work.files = &files;
    work.baud = plan.baud;
    station::SlotSetup slot_setup;
    slot_setup.host = setup.host;
    slot_setup.records = setup.records;
    slot_setup.record_required = setup.records.has_value();
    slot_setup.recorded = setup.recorded;
    slot_setup.label_allocator = setup.label_allocator;
    slot_setup.terminal_text = TerminalTextUtf8;
    return std::unique_ptr<StationSlot>(
        std::make_unique<PlanSlot>(station::SlotEntry{port.port, port.name, port.index},
                                   std::move(work), std::move(slot_setup)));
  };
}

PlanSlot::PlanSlot(station::SlotEntry entry, station::SlotWork work, station::SlotSetup setup)
    : plan_(*work.plan) {
  // Has to precede the next statement, which moves `entry` and `setup` away.
  std::tie(device_, adapter_) = DeviceAndAdapter(entry.port, setup.host);
  // The cast is made here, inside the class, because the observer base is private and make_unique
  // could not convert to it.
  slot_ = std::make_unique<station::Slot>(std::move(entry), std::move(work), std::move(setup),
                                          static_cast<station::SlotObserver&>(*this));
}

PlanSlot::~PlanSlot() {
  slot_.reset();
}

QString PlanSlot::Name() const {
  return Utf8(slot_->entry().name);
}

void PlanSlot::Start(const QString& label) {
  const std::string unit = label.toStdString();
  if (slot_->Start(unit)) return;
  // The tile takes a unit only once the run before has told its end, from
  // within which the slot becomes idle a moment later: wait for that moment.
  slot_->WaitIdle();
  if (slot_->Start(unit)) return;
  // The second try failed too: the unit is not queued, and the window learns of it by the same
  // event as of a run that could not start.
  SlotEvent event;
  event.kind = SlotEvent::Kind::Refused;
  event.text = Tr(QT_TRANSLATE_NOOP("StationTile", "The slot is still ending its last run."));
  events().Post(event);
}

void PlanSlot::RunStarted(const station::RunStart& start) {
  SlotEvent event;
  event.kind = SlotEvent::Kind::Started;
  event.label = Utf8(start.unit);
  events().Post(event);
}

void PlanSlot::UnitLabelled(std::string_view unit) {
  SlotEvent event;
  event.kind = SlotEvent::Kind::Labelled;
  event.label = Utf8(unit);
  events().Post(event);
}

void PlanSlot::StepStarted(const station::StepStart& step) {
  SlotEvent event;
  event.kind = SlotEvent::Kind::StepStarted;
  event.step = static_cast<int>(step.index);
  event.text = Utf8(step.name);
  events().Post(event);
}

void PlanSlot::Progress(double fraction) {
  SlotEvent event;
  event.kind = SlotEvent::Kind::Progress;
  // Rounds to the nearest percent: 0.376 gives 37.6 + 0.5 = 38.1, cut to 38.
  event.percent = static_cast<int>(fraction * 100 + 0.5);
  events().Post(event);
}

void PlanSlot::AttemptEnded(const station::StepStart& step, const plans::AttemptResult& attempt) {
  const bool passed = attempt.outcome == ProcedureOutcome::Passed;
  // Attempts count from 1: with 3 allowed, a failed second one posts AttemptEnded, while a failed
  // third or a pass at any posts StepEnded. A step index outside the plan counts as having one
  // attempt, so its failure ends the step.
  const unsigned attempts = step.index < plan_.steps.size() ? plan_.steps[step.index].attempts : 1;
  SlotEvent event;
  // A failed attempt that is tried again is no step's end.
  event.kind = passed || attempt.index >= attempts ? SlotEvent::Kind::StepEnded
                                                   : SlotEvent::Kind::AttemptEnded;
  event.step = static_cast<int>(step.index);
  event.passed = passed;
  event.text = Utf8(attempt.text);
  // A procedure is judged by its outcome alone: its message says it better
  // than "outcome = passed".
  const bool procedure =
      step.index < plan_.steps.size() && plans::IsProcedure(plan_.steps[step.index].kind);
  if (!procedure) event.lines = passed ? MeasurementLines(attempt) : FailedLines(attempt);
  if (event.kind == SlotEvent::Kind::AttemptEnded) {
    // The step is not decided yet, so this notice replaces the attempt's own text, and its
    // measurements are left out.
    event.text = Tr(QT_TRANSLATE_NOOP("StationTile", "Attempt %1 of %2 failed: trying again"))
                     .arg(attempt.index)
                     .arg(attempts);
    event.lines.clear();
  }
  events().Post(event);
}

void PlanSlot::Message(std::string_view text) {
  SlotEvent event;
  event.kind = SlotEvent::Kind::Text;
  event.text = Utf8(text);
  events().Post(event);
}

void PlanSlot::KeyAsked(size_t number, size_t count, std::string_view prompt) {
  SlotEvent event;
  event.kind = SlotEvent::Kind::Text;
  // The prompt goes in last: the numbers cannot hold a place such as "%2", but a prompt put in
  // earlier could, and a later call would fill it.
  event.text = Tr(QT_TRANSLATE_NOOP("StationTile", "Press key %1 of %2 on the terminal: %3"))
                   .arg(number)
                   .arg(count)
                   .arg(Utf8(prompt));
  events().Post(event);
}

void PlanSlot::ConnectionChanged(const ConnectionState& state) {
  SlotEvent event;
  event.kind = SlotEvent::Kind::Text;
  event.text = ConnectionText(slot_->entry().name.c_str(), state);
  events().Post(event);
}

void PlanSlot::RunEnded(const station::RunEnd& end) {
  SlotEvent event;
  if (!end.tested) {
    event.kind = SlotEvent::Kind::Refused;
    // The first cause that is set is the one told: the port, then the label, then the record, and
    // failing those the run's own text.
    if (end.port_refused) {
      event.text = PortRefusalText(*end.port_refused, Utf8(slot_->entry().port));
    } else if (!end.label_error.empty()) {
      event.text = Tr(QT_TRANSLATE_NOOP("StationTile", "The line's server gave no label: %1"))
                       .arg(Utf8(end.label_error));
    } else if (!end.record_error.empty()) {
      event.text = Tr(QT_TRANSLATE_NOOP("StationTile", "No record could be started: %1"))
                       .arg(Utf8(end.record_error));
    } else {
      event.text = Utf8(end.text);
    }
    events().Post(event);
    return;
  }
  event.kind = SlotEvent::Kind::Ended;
  event.outcome = end.verdict;
  event.text = Utf8(end.text);
  // The unit was tested but its record is incomplete: it ends as failed even when the verdict was
  // a pass, and the record's error replaces the run's text.
  if (end.missing_record == station::MissingRecord::End) {
    event.outcome = ProcedureOutcome::Failed;
    event.text =
        Tr(QT_TRANSLATE_NOOP("StationTile", "The unit's record could not be completed: %1"))
            .arg(Utf8(end.record_error));
  }
  events().Post(event);
}

}  // namespace volmar
