// One fixture of a station: its own serial line, clock, port provider and
// Link on a thread of its own, running a test plan or one procedure on one
// unit at a time, each run recorded before its first request.
//
// The slot's thread owns the Link and the slot's connection to the records
// file; nothing else ever calls into them. The observer's calls come from
// that thread (see slot_observer.h).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "link/port/serial_discovery.h"
#include "plans/pinned_files.h"
#include "plans/plan.h"
#include "plans/plan_run.h"
#include "records/label_allocator.h"
#include "records/recorder.h"
#include "station/slot_entry.h"
#include "station/slot_observer.h"

namespace volmar::station {

// What each run of a slot does: a test plan, or one procedure.
struct SlotWork {
  // The plan and its pinned files, shared read-only by every slot; null for
  // one procedure.
  const plans::Plan* plan = nullptr;
  const plans::PinnedFiles* files = nullptr;
  // One procedure, when there is no plan: a procedure's kind, or Version.
  plans::StepKind procedure = plans::StepKind::Version;
  std::string file;  // program, eeprom, rs232: the file sent
  uint16_t eeprom_address = 0;
  uint8_t address = 1;  // the terminal's address on the slot's line
  uint32_t baud = 0;    // a plan's own when there is a plan
};

struct SlotSetup {
  // The serial ports are the host's own; tests hand in a tree of their own.
  SerialHost host;
  // Where each run is recorded; none keeps no record. The slot opens its
  // own connection on its own thread.
  std::optional<records::RecorderOptions> records;
  // The records were asked for: a run whose record cannot be started sends
  // nothing.
  bool record_required = false;
  // Told on the slot's thread after each record is written, for the
  // station's forwarder; may be empty.
  std::function<void()> recorded;
  // With a plan whose units are labelled by the line's server: makes the
  // slot's own allocator, on the slot's thread, at its first unit. The
  // label given to Start is not used then.
  std::function<std::unique_ptr<records::LabelAllocator>()> label_allocator;
  // A terminal's text (code page 1254) as UTF-8.
  plans::TerminalText terminal_text = nullptr;
  // Asked with the slot's own stop request between exchanges: a stop from
  // outside, as Ctrl+C; nullptr for none.
  bool (*stop_from_outside)() = nullptr;
  // The slot's line is served to Wireshark's interface over a socket of its
  // own ("slot3-PID.sock") from the slot's start on.
  bool serve_line = true;
};

class Slot {
 public:
  // Starts the slot's thread; the port is opened at the first run.
  Slot(SlotEntry entry, SlotWork work, SlotSetup setup, SlotObserver& observer);
  // Asks a run under way to stop, waits for it, closes the port.
  ~Slot();
  Slot(const Slot&) = delete;
  Slot& operator=(const Slot&) = delete;

  // Starts a run on the unit labelled `unit` (empty for none, or for a
  // label the server allocates); false while a run is under way.
  bool Start(std::string unit);
  // Ends the run under way after the block in flight; a no-op when idle.
  void RequestStop();
  // Returns once no run is under way.
  void WaitIdle();
  bool busy() const;

  const SlotEntry& entry() const { return entry_; }

 private:
  void Serve();

  const SlotEntry entry_;
  const SlotWork work_;
  const SlotSetup setup_;
  SlotObserver& observer_;

  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<std::string> next_unit_;
  bool busy_ = false;
  bool quit_ = false;
  std::thread thread_;
};

}  // namespace volmar::station
