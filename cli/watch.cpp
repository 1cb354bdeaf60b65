/*
 * Polls one terminal on a fixed schedule and prints what the link's DeviceState and the watcher
 * hold after each cycle. RunWatch owns the timing, the count and the outcome; PrintCycle formats
 * one cycle as JSON or text. An unanswered cycle is printed like the others and does not end the
 * loop, but it turns the final outcome into NoAnswer.
 */
#include "cli/watch.h"
#include "cli/messages.h"

#include <nlohmann/json.hpp>
#include <ostream>

#include "cli/interrupt.h"
#include "cli/terminal_text.h"
#include "procedures/monitoring_cycle.h"

namespace volmar::cli {

namespace {

constexpr uint64_t kCycleUs = 400'000;

struct Cycle {
  uint32_t number = 0;
  bool answered = true;
  uint64_t ms = 0;
};

void PrintCycle(std::ostream& out, const StepContext& c, uint8_t address, const Cycle& cycle,
                bool json) {
  const DeviceState& state = c.link.DeviceState;
  const std::optional<uint8_t> motor = c.watcher.motor();
  if (json) {
    // The ordered object keeps the keys in the order written here. A motor the watcher has no
    // value for becomes null, where the text line shows "-".
    const nlohmann::ordered_json object = {
        {"address", address},
        {"step", c.options.step->name},
        {"cycle", cycle.number},
        {"ok", cycle.answered},
        {"status", c.watcher.status()},
        {"inputs", state.DigitalInputs},
        {"counter0", state.Counter0},
        {"counter1", state.Counter1},
        {"encoder", state.Encoder},
        {"key", state.KeyCode},
        {"data", TerminalTextToUtf8(state.DataText.Shown())},
        {"ext", TerminalTextToUtf8(state.ExtDataText.Shown())},
        {"motor", motor ? nlohmann::ordered_json(*motor) : nlohmann::ordered_json()},
        {"ms", cycle.ms},
    };
    // Without indentation the object stays on one line. Invalid UTF-8 is replaced, where the
    // default handler would throw and end the watch.
    out << object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  } else {
    // As a uint8_t the address would be printed as a character, not a number.
    out << int{address} << " #" << cycle.number << "  "
        << Fill(_("inputs %1  counter0 %2  counter1 %3  encoder %4  key %5  data \"%6\"  "
                  "ext \"%7\"  motor %8  status %9"),
                {std::to_string(state.DigitalInputs), std::to_string(state.Counter0),
                 std::to_string(state.Counter1), std::to_string(state.Encoder),
                 std::to_string(state.KeyCode), TerminalTextToUtf8(state.DataText.Shown()),
                 TerminalTextToUtf8(state.ExtDataText.Shown()),
                 motor ? std::to_string(*motor) : std::string("-"), c.watcher.status()})
        << '\n';
  }
  // Flushed per cycle, so that a reader on a pipe sees each line as it comes.
  out << std::flush;
}

}  // namespace

ProcedureResult RunWatch(const StepContext& c) {
  const CliOptions& options = c.options;
  const uint8_t address = c.procedure_op().Address();
  Clock& clock = c.link.clock();
  uint64_t next_us = clock.NowUs();

  Cycle cycle;
  bool all_answered = true;
  while (options.count == 0 || cycle.number < options.count) {
    // Cycles keep to a 400 ms schedule, so a sleep's rounding to whole ms
    // does not add up. A cycle that took longer is followed at once and the
    // schedule starts again from there: cycles do not pile up.
    const uint64_t now_us = clock.NowUs();
    if (now_us < next_us) {
      // Rounded up, so that the sleep asked for does not end before the slot: 249,500 us left
      // gives 250 ms.
      clock.SleepMs(static_cast<uint32_t>((next_us - now_us + 999) / 1000));
    } else {
      // A cycle begun at 0 that took 550 ms missed its slot at 400 ms: the next starts at 550 and
      // the one after is due at 950.
      next_us = now_us;
    }
    // Checked after the sleep and before the exchange, so a cycle already begun is still finished,
    // counted and printed.
    if (Interrupted()) break;
    const uint64_t cycle_start_us = clock.NowUs();
    next_us += kCycleUs;

    cycle.answered = RunMonitoringCycle(c.link, c.procedure_op(), std::nullopt);
    ++cycle.number;
    cycle.ms = (clock.NowUs() - cycle_start_us) / 1000;
    all_answered = all_answered && cycle.answered;
    PrintCycle(c.out, c, address, cycle, options.json);
  }

  // Cut short: the cycles asked for were not all run.
  if (options.count != 0 && cycle.number < options.count) return {ProcedureOutcome::Stopped, {}};
  // The STATUS field of the last exchange is reported.
  return {all_answered ? ProcedureOutcome::Passed : ProcedureOutcome::NoAnswer, {}};
}

}  // namespace volmar::cli
