// A station slot as the Station window drives it: the slot runs the plan on
// its own thread over its own line, and each thing it tells, on that
// thread, becomes a SlotEvent queued to the window. Nothing here is called
// into from the window but Start and Stop, which only hand the slot a unit
// or a stop request.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "console/station/station_slot.h"
#include "station/slot.h"

namespace volmar {

class PlanSlot final : public StationSlot, private station::SlotObserver {
 public:
  // `work` names the plan and its pinned files, which outlive the slot.
  PlanSlot(station::SlotEntry entry, station::SlotWork work, station::SlotSetup setup);
  // Stops a run under way after its block in flight and waits for it.
  ~PlanSlot() override;

  QString Name() const override;
  QString Adapter() const override { return adapter_; }
  std::string Device() const override { return device_; }
  void Start(const QString& label) override;
  void Stop() override { slot_->RequestStop(); }

 private:
  // On the slot's thread.
  void RunStarted(const station::RunStart& start) override;
  void UnitLabelled(std::string_view unit) override;
  void StepStarted(const station::StepStart& step) override;
  void Progress(double fraction) override;
  void AttemptEnded(const station::StepStart& step, const plans::AttemptResult& attempt) override;
  void Message(std::string_view text) override;
  void KeyAsked(size_t number, size_t count, std::string_view prompt) override;
  void ConnectionChanged(const ConnectionState& state) override;
  void RunEnded(const station::RunEnd& end) override;

  const plans::Plan& plan_;
  QString adapter_;
  std::string device_;
  // Last: its thread is started once everything it tells is in place.
  std::unique_ptr<station::Slot> slot_;
};

// How the window's slots are made: on the host's serial ports (a test's
// own tree of them), each unit recorded where `records` says.
struct PlanSlotSetup {
  SerialHost host;
  // None keeps no record; otherwise a unit whose record cannot be started
  // is not tested.
  std::optional<records::RecorderOptions> records;
  // Told on a slot's thread after each record is written.
  std::function<void()> recorded;
  // For a plan whose units are labelled by the line's server: each slot's
  // own allocator, made on its thread.
  std::function<std::unique_ptr<records::LabelAllocator>()> label_allocator;
};

SlotMaker PlanSlots(PlanSlotSetup setup);

// What the Station window offers for its one slot when the configuration
// names none: "com1:", "com2:" and the host's adapters by their paths,
// found without opening any node.
QStringList StationPortChoices(const SerialHost& host = {});

}  // namespace volmar
