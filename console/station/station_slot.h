// One fixture as the Station window drives it: a port with a name, run on a
// thread of its own. The window never calls into the slot's line; it asks
// the slot to start a unit and hears back through its events, which the
// slot posts from its own thread.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "console/station/slot_event.h"

namespace volmar {

namespace plans {
struct Plan;
class PinnedFiles;
}  // namespace plans

// Carries a slot's events from its thread to the window's: Post may be
// called from any thread, Happened is emitted on the thread this object
// lives on, in the order posted.
class SlotEvents final : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  void Post(SlotEvent event);

 signals:
  void Happened(const volmar::SlotEvent& event);
};

// A fixture as the configuration names it: `slot = PORT[=NAME]`.
struct SlotPort {
  std::string port;
  std::string name;
  unsigned index = 1;  // its place among the station's, from 1
};

class StationSlot {
 public:
  virtual ~StationSlot() = default;
  // The slot's name and what stands behind its port (the device, the
  // adapter), as its tile heads them.
  virtual QString Name() const = 0;
  virtual QString Adapter() const = 0;
  // The device the slot's port names, to tell whether someone else holds it.
  virtual std::string Device() const = 0;
  // Asks the slot's thread to run the plan on the unit `label`; returns at
  // once. What follows comes through events(): Started, then the steps,
  // then Ended; or Refused.
  virtual void Start(const QString& label) = 0;
  // Asks a run under way to end after the block in flight.
  virtual void Stop() {}
  SlotEvents& events() { return events_; }

 private:
  SlotEvents events_;
};

// Makes the slot of a fixture for a plan and its pinned files, which
// outlive it; the window makes them anew when another plan is chosen.
using SlotMaker = std::function<std::unique_ptr<StationSlot>(
    const SlotPort& port, const plans::Plan& plan, const plans::PinnedFiles& files)>;

}  // namespace volmar
