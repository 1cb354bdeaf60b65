/*
 * Carries out the slot's work on one unit at a time, on a thread of its own. Slot::Start hands a
 * label over under the mutex; Serve takes it and calls SlotLine::Run, which readies the records,
 * the line and the label in that order, does the work and returns a RunEnd for the observer. The
 * SlotLine lives as long as Serve, so a port or records' connection once opened is kept from unit
 * to unit. The threads share next_unit_, busy_ and quit_ under the mutex, and stop_ as an atomic.
 */
#include "station/slot.h"

#include <memory>
#include <nlohmann/json.hpp>

#include "link/link.h"
#include "link/link_listener.h"
#include "link/port/com_port.h"
#include "link/port/host_port_provider.h"
#include "link/tap/line_tap_server.h"
#include "plans/plan_json.h"
#include "procedures/pattern_random.h"
#include "records/port_identity.h"
#include "station/slot_operator.h"
#include "station/version_ask.h"

namespace volmar::station {

namespace {

// The link's "com1:" is the slot's port.
class SlotPort final : public PortProvider {
 public:
  // Holds references only; `port` belongs to the Slot's entry, which outlives the thread because
  // ~Slot joins before its members go.
  SlotPort(PortProvider& host, const std::string& port) : host_(host), port_(port) {}
  OpenedPort Open(std::string_view /*name*/) override { return host_.Open(port_); }

 private:
  PortProvider& host_;
  const std::string& port_;
};

// Keeps the STATUS text for the run's end and tells the adapter's comings
// and goings.
class SlotLinkWatcher final : public LinkListener {
 public:
  explicit SlotLinkWatcher(SlotObserver& observer) : observer_(observer) {}
  void StatusChanged(const char* text) override { status_ = text; }
  void MotorChanged(uint8_t /*value*/) override {}
  void DeviceFieldChanged(DeviceField /*field*/, const DeviceState& /*state*/) override {}
  void ConnectionChanged(const char* /*port_name*/, const ConnectionState& state) override {
    observer_.ConnectionChanged(state);
  }
  const std::string& status() const { return status_; }

 private:
  SlotObserver& observer_;
  std::string status_;
};

// Tells a plan's steps and attempts as they go.
class PlanTeller final : public plans::PlanObserver {
 public:
  PlanTeller(SlotObserver& observer, size_t count) : observer_(observer), count_(count) {}
  void StepStarted(const plans::PlanStep& step, size_t index) override {
    // Kept because AttemptEnded reports against the step last started, so StepStarted has to come
    // first.
    current_ = {step.name, index, count_};
    observer_.StepStarted(current_);
  }
  void AttemptEnded(const plans::PlanStep& /*step*/, const plans::StepRun& /*run*/,
                    const plans::AttemptResult& attempt) override {
    observer_.AttemptEnded(current_, attempt);
  }

 private:
  SlotObserver& observer_;
  size_t count_;
  StepStart current_;
};

// What lives on the slot's thread: the line, the records' connection, and
// the run of one unit.
class SlotLine {
 public:
  // Members are built in the order of their declaration: clock_ has to stay ahead of host_ports_,
  // server_ and link_, which are all handed it, and ServeSlotLine uses it while the constructor
  // still runs.
  SlotLine(const SlotEntry& entry, const SlotWork& work, const SlotSetup& setup,
           SlotObserver& observer, const std::atomic<bool>& stop)
      : entry_(entry),
        work_(work),
        setup_(setup),
        observer_(observer),
        host_ports_(clock_, setup.host),
        ports_(host_ports_, entry.port),
        watcher_(observer),
        server_(ServeSlotLine(entry, setup)),
        link_(clock_, ports_, &watcher_),
        op_(observer, stop, setup.stop_from_outside) {
    link_.set_tap(server_.get());
  }
  // Unhooks the tap while link_ and server_ both still exist; the members are destroyed only after
  // this body.
  ~SlotLine() { link_.set_tap(nullptr); }
  SlotLine(const SlotLine&) = delete;
  SlotLine& operator=(const SlotLine&) = delete;

  RunEnd Run(const std::string& unit);

 private:
  std::string ProcedureName() const {
    return work_.plan != nullptr ? records::procedure::kPlan : StepKindName(work_.procedure);
  }
  uint32_t Baud() const { return work_.plan != nullptr ? work_.plan->baud : work_.baud; }
  // Opens the records' connection if it is not open; false with the reason
  // in `end` when a record is asked for and cannot be kept.
  bool OpenRecords(RunEnd& end);
  // Opens the port if it is not open; false with the refusal in `end`.
  bool OpenLine(RunEnd& end);
  // The label of the unit from the line's server, when the plan asks for
  // it; false with the reason in `end` when there is none.
  bool AllocateLabel(RunEnd& end);
  ProcedureResult RunWork(Operator& op, RunEnd& end);
  void RunRecorded(const std::string& unit, RunEnd& end);

  // The slot's line for Wireshark's interface, as "slot3-PID"; none when
  // not asked for or when its socket cannot be made (the slot runs on).
  std::unique_ptr<tap::LineTapServer> ServeSlotLine(const SlotEntry& entry,
                                                    const SlotSetup& setup) {
    if (!setup.serve_line) return nullptr;
    std::string error;
    return tap::ServeThisProcess(clock_, "slot" + std::to_string(entry.index),
                                 "volmar50 station, slot " + entry.name, &error);
  }

  const SlotEntry& entry_;
  const SlotWork& work_;
  const SlotSetup& setup_;
  SlotObserver& observer_;
  SystemClock clock_;
  HostPortProvider host_ports_;
  SlotPort ports_;
  SlotLinkWatcher watcher_;
  std::unique_ptr<tap::LineTapServer> server_;
  Link link_;
  SlotOperator op_;
  PatternRandom random_{};
  std::unique_ptr<records::Recorder> recorder_;
  std::unique_ptr<records::LabelAllocator> labels_;
  bool line_open_ = false;
  std::string device_;
  std::string adapter_;
};

// A failed open leaves recorder_ empty, so the next unit tries again. When the record is not
// required the run goes on without one, and `end` still carries the reason in record_error.
bool SlotLine::OpenRecords(RunEnd& end) {
  if (recorder_ || !setup_.records) return true;
  try {
    recorder_ = records::OpenRecorder(*setup_.records);
    return true;
  } catch (const std::exception& error) {
    end.record_error = error.what();
  }
  if (!setup_.record_required) return true;
  end.tested = false;
  end.missing_record = MissingRecord::Start;
  end.exit_code = ExitCode::kUsage;
  return false;
}

// The line is opened by the first run that succeeds in it and stays open; after a refusal
// line_open_ is still false, so the next unit tries the port afresh.
bool SlotLine::OpenLine(RunEnd& end) {
  if (line_open_) return true;
  const PortSetupResult opened = link_.SetupMainPort(ComPort::Com1, Baud());
  if (!opened.ok()) {
    end.tested = false;
    end.port_refused = ExplainPortFailure(opened, setup_.host);
    end.exit_code = ExitCode::kUsage;
    return false;
  }
  link_.UseBaudReplyWait();
  // Kept in members because later runs return early above, yet their records need the device and
  // adapter too.
  device_ = opened.device;
  adapter_ = opened.facts ? records::AdapterIdentity(*opened.facts) : std::string();
  // The server has existed since construction, but the device and adapter behind the port are
  // known only now.
  if (server_) server_->Serve({tap::ServedPort::Line, entry_.port, device_, adapter_});
  line_open_ = true;
  return true;
}

bool SlotLine::AllocateLabel(RunEnd& end) {
  if (work_.plan == nullptr || !work_.plan->server_label) return true;
  if (!labels_ && setup_.label_allocator) labels_ = setup_.label_allocator();
  try {
    // The caller names a server for such a plan; without one there is no
    // label, never one made up here.
    if (labels_) {
      end.unit = labels_->Allocate(work_.plan->server_label->scheme);
      observer_.UnitLabelled(end.unit);
      return true;
    }
  } catch (const records::RecordStoreError& error) {
    end.label_error = error.what();
  }
  // Reached both when there is no allocator and when the store refused; only the second leaves a
  // label_error.
  end.tested = false;
  end.exit_code = ExitCode::kUsage;
  return false;
}

// Does the work itself, recorded or not. A single procedure is told to the observer as step 0 of 1
// with one attempt, so observers see the same calls as for a plan; a plan's steps are told by
// PlanTeller.
ProcedureResult SlotLine::RunWork(Operator& op, RunEnd& end) {
  if (work_.plan == nullptr) {
    const StepStart step{ProcedureName(), 0, 1};
    observer_.StepStarted(step);
    const uint64_t began_us = clock_.NowUs();
    const ProcedureResult ended = work_.procedure == plans::StepKind::Version
                                      ? AskVersion(link_, op, setup_.terminal_text)
                                      : plans::RunProcedure(work_.procedure, link_, op, random_);
    plans::AttemptResult attempt;
    attempt.outcome = ended.outcome;
    attempt.text = ended.text;
    attempt.duration_us = clock_.NowUs() - began_us;
    observer_.AttemptEnded(step, attempt);
    return ended;
  }
  PlanTeller teller(observer_, work_.plan->steps.size());
  // A plan needs its pinned files: work_.files is dereferenced here without a check.
  const plans::PlanContext context{link_, op, random_, *work_.files, setup_.terminal_text, &teller};
  end.plan_run = plans::RunPlan(*work_.plan, context);
  for (const plans::StepRun& step : end.plan_run.steps) {
    // Finds the first step that ran and did not pass. With step 0 passed, step 1 not run and step
    // 2 failed, failing_step becomes 2 and the text is that of step 2's last attempt.
    if (!step.ran || step.outcome == ProcedureOutcome::Passed) continue;
    end.failing_step = step.index;
    end.failing_step_name = work_.plan->steps[step.index].name;
    return {end.plan_run.verdict,
            step.attempts.empty() ? std::string() : step.attempts.back().text};
  }
  return {end.plan_run.verdict, {}};
}

// Wraps RunWork in the recorder's run and copies the result into `end`. Run must look at
// end.tested afterwards, since a held-back run returns with no verdict.
void SlotLine::RunRecorded(const std::string& unit, RunEnd& end) {
  records::RunFacts facts;
  facts.unit = unit;
  facts.address = work_.address;
  facts.procedure = ProcedureName();
  facts.port_device = device_;
  facts.port_adapter = adapter_;
  facts.baud = Baud();
  facts.required = setup_.record_required;
  facts.slot = records::SlotFacts{entry_.name, entry_.index};
  if (work_.plan != nullptr) {
    const plans::Plan& plan = *work_.plan;
    facts.plan = records::PlanFacts{plan.name, plan.revision, plan.sha256, "[]"};
    // A callback rather than a value, because end.plan_run is filled only when RunWork has run the
    // plan. It refers to `end`, which therefore has to outlive the recorder's run.
    facts.plan_steps = [this, &end] {
      // Bytes that are not UTF-8 are replaced; the library's default handler would throw and the
      // steps would be lost.
      return plans::StepsJson(*work_.plan, end.plan_run)
          .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    };
  }
  // Every record carries the version, asked once the record is committed.
  const bool ask_version = work_.plan != nullptr || work_.procedure != plans::StepKind::Version;
  const records::Recorder::BeforeProcedure before = [this](records::Record& record) {
    // An unanswered version request does not touch the run's verdict; the record's version is just
    // left as it was.
    const ProcedureResult asked = AskVersion(link_, op_, setup_.terminal_text);
    if (asked.outcome == ProcedureOutcome::Passed) record.version = asked.text;
  };
  const records::RecordedRun run = recorder_->Run(
      facts, link_, op_, [this, &end](Operator& op) { return RunWork(op, end); },
      ask_version ? before : records::Recorder::BeforeProcedure());
  if (run.held_back) {
    end.tested = false;
    end.missing_record = MissingRecord::Start;
    end.record_error = run.start_error ? run.start_error->what() : std::string();
    return;
  }
  end.verdict = run.result.outcome;
  end.text = run.result.text;
  // A start error here belongs to a run that was not held back: the procedure ran, so the verdict
  // stands beside the reason. Only a failed end of a required record is marked missing.
  if (run.start_error) {
    end.record_error = run.start_error->what();
  } else if (run.end_error) {
    end.record_error = run.end_error->what();
    if (facts.required) end.missing_record = MissingRecord::End;
  }
  // Milliseconds to microseconds: 1500 becomes 1500000. A missing or zero time leaves 0, which Run
  // replaces with its own measurement.
  if (run.record.duration_ms) end.duration_us = uint64_t(*run.record.duration_ms) * 1000;
  if (setup_.recorded) setup_.recorded();
}

RunEnd SlotLine::Run(const std::string& unit) {
  RunEnd end;
  end.unit = unit;
  RunStart start{unit, work_.address, {}, {}, ProcedureName(), 1};
  if (work_.plan != nullptr) {
    start.plan = work_.plan->name;
    start.revision = work_.plan->revision;
    start.steps = work_.plan->steps.size();
  }
  observer_.RunStarted(start);
  op_.StartRun(work_.address, work_.file, work_.eeprom_address);
  // The order matters: the label comes last, so that a unit whose records or port fail does not
  // use one up. Each step fills `end` with its reason before it returns false.
  if (!OpenRecords(end) || !OpenLine(end) || !AllocateLabel(end)) return end;

  const uint64_t began_us = clock_.NowUs();
  if (recorder_) {
    // Passes end.unit, not `unit`, since AllocateLabel may have replaced the label.
    RunRecorded(end.unit, end);
    if (!end.tested) {
      end.exit_code = ExitCode::kUsage;
      return end;
    }
  } else {
    const ProcedureResult ended = RunWork(op_, end);
    end.verdict = ended.outcome;
    end.text = ended.text;
  }
  if (end.duration_us == 0) end.duration_us = clock_.NowUs() - began_us;
  // A run that did not pass and left no message of its own is explained by the last STATUS text
  // the link reported.
  if (end.text.empty() && end.verdict != ProcedureOutcome::Passed) end.text = watcher_.status();
  end.exit_code = ExitCodeOf(end.verdict);
  // Comes after the verdict's code to override it: a failed unit would give 1, but with its
  // record's end missing it gives 4.
  if (end.missing_record == MissingRecord::End) end.exit_code = ExitCode::kRecordMissing;
  return end;
}

}  // namespace

// The thread starts in the last initializer and thread_ is the last member declared, so Serve
// finds the mutex, flags and entry already built.
Slot::Slot(SlotEntry entry, SlotWork work, SlotSetup setup, SlotObserver& observer)
    : entry_(std::move(entry)),
      work_(std::move(work)),
      setup_(std::move(setup)),
      observer_(observer),
      thread_([this] { Serve(); }) {}

Slot::~Slot() {
  {
    std::lock_guard lock(mutex_);
    // Set before stop_: Start clears stop_ under the same lock but refuses once quit_ is set, so
    // the stop below cannot be undone.
    quit_ = true;
  }
  stop_ = true;
  changed_.notify_all();
  thread_.join();
}

bool Slot::Start(std::string unit) {
  {
    std::lock_guard lock(mutex_);
    if (busy_ || quit_) return false;
    busy_ = true;
    // Clears a stop left from an earlier run or requested while idle. One that arrives after this
    // lock is released holds for the new unit, even before the thread has taken it.
    stop_ = false;
    next_unit_ = std::move(unit);
  }
  changed_.notify_all();
  return true;
}

void Slot::RequestStop() {
  // Needs no lock or wake-up: the running procedure polls the flag through
  // SlotOperator::StopRequested.
  stop_ = true;
}

void Slot::WaitIdle() {
  std::unique_lock lock(mutex_);
  // Start sets busy_ itself, so a wait right after Start does not slip through before the thread
  // wakes.
  changed_.wait(lock, [this] { return !busy_; });
}

bool Slot::busy() const {
  std::lock_guard lock(mutex_);
  return busy_;
}

void Slot::Serve() {
  SlotLine line(entry_, work_, setup_, observer_, stop_);
  for (;;) {
    std::string unit;
    {
      std::unique_lock lock(mutex_);
      // An empty label is a valid unit, so it is the optional's presence, not its text, that
      // signals work.
      changed_.wait(lock, [this] { return quit_ || next_unit_.has_value(); });
      // Looked at before the unit: one handed over but not yet taken when the slot closes is not
      // run.
      if (quit_) {
        busy_ = false;
        changed_.notify_all();
        return;
      }
      unit = std::move(*next_unit_);
      next_unit_.reset();
    }
    RunEnd end;
    try {
      end = line.Run(unit);
    } catch (const std::exception& error) {
      // Nothing the run meets may end the slot's thread: the unit is told
      // as not tested, with the reason.
      end.unit = unit;
      end.tested = false;
      end.exit_code = ExitCode::kUsage;
      end.text = error.what();
    }
    // Told without the mutex, so the observer may call busy(), but while busy_ is still true:
    // Start returns false from within this call and WaitIdle would never return. In turn, WaitIdle
    // elsewhere returns only after the observer has had the end.
    observer_.RunEnded(end);
    {
      std::lock_guard lock(mutex_);
      busy_ = false;
    }
    // Serve and WaitIdle wait on one condition variable for different things, so every waiter is
    // woken to check its own.
    changed_.notify_all();
  }
}

}  // namespace volmar::station
