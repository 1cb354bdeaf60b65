/*
 * Turns the events of slots that run at once into one orderly stream of board, notes and results.
 * A slot's SlotTeller hands its event to Told, which takes the mutex, changes that slot's Row and
 * redraws the board if it is on a terminal. Text that belongs above the board goes through
 * WriteNote or WriteOut, which erase the board, write, and draw it again below. Erasing relies on
 * drawn_, the number of lines the cursor has to climb, so code that writes to the terminal must
 * keep it true. Finish comes after the slots have ended and returns the outcomes that
 * PrintStationSummary tabulates.
 */
#include "cli/station_board.h"
#include "cli/messages.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <ostream>

#include "cli/link_watcher.h"
#include "cli/plan_command.h"
#include "cli/port_refusal_text.h"
#include "cli/step_result.h"
#include "cli/terminal_text.h"
#include "plans/plan_json.h"

namespace volmar::cli {

namespace {

// A board redrawn for a transfer's progress no more often than this.
constexpr std::chrono::milliseconds kProgressRedraw{100};
// Characters between the bar's brackets; at 20, each '#' stands for 5% of the transfer.
constexpr size_t kBarWidth = 20;
// The columns a slot's line keeps for its state, its step or verdict.
constexpr size_t kStateRoom = 32;

// An indent of -1 keeps the object on one line. Bytes that are not valid UTF-8 are replaced, where
// the library's default would throw in the middle of an observer's call.
std::string Json(const nlohmann::ordered_json& object) {
  return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + '\n';
}

// The word comes back untranslated: JSON output takes it as it is, and the text for people passes
// it through _().
const char* EndResultName(const station::RunEnd& end) {
  return end.tested ? OutcomeName(end.verdict) : N_("not tested");
}

// What a slot's row and the summary call the unit's end: a unit whose record
// could not be completed is no pass there, whatever its terminal answered.
const char* ShownResultName(const station::RunEnd& end) {
  return end.missing_record == station::MissingRecord::End ? N_("no record") : EndResultName(end);
}

std::string MissingEndText(const station::RunEnd& end) {
  return Fill(_("the record of the run is missing: its end could not be written: %1"),
              {end.record_error});
}

// Whole milliseconds, rounded down: 1999 us reads "1 ms" and 999 us reads "0 ms".
std::string Milliseconds(uint64_t us) {
  return Fill(_("%1 ms"), {std::to_string(us / 1000)});
}

// "step 3 Fixture I/O" with why it failed: its last attempt's text and the
// measurements off their limits (a procedure's outcome is the result's).
std::string FailingStepText(const plans::Plan& plan, const station::RunEnd& end) {
  // The caller has checked that failing_step is set. It counts from zero, so index 2 is shown as
  // step 3.
  std::string text =
      Fill(_("step %1 %2"), {std::to_string(*end.failing_step + 1), end.failing_step_name});
  // The run may hold fewer steps than the failing index, or a step without attempts; the step's
  // number and name are then all there is to tell.
  if (*end.failing_step >= end.plan_run.steps.size()) return text;
  const plans::StepRun& step = end.plan_run.steps[*end.failing_step];
  if (step.attempts.empty()) return text;
  const plans::AttemptResult& last = step.attempts.back();
  if (!last.text.empty()) text += ": " + last.text;
  if (plans::IsProcedure(plan.steps.at(*end.failing_step).kind)) return text;
  // Every measurement that failed is appended, so the text can grow long; the board's row cuts it
  // to the terminal, the summary does not.
  for (const plans::MeasurementResult& m : last.measurements) {
    if (m.passed) continue;
    text +=
        Fill(_("; %1 = %2, limit %3"), {m.name, plans::ValueText(m.value), m.validator.Describe()});
  }
  return text;
}

}  // namespace

// The entry points into the slots given to the constructor, so those must outlive the board. Once
// `end` is set, the row shows the result instead of the step.
struct StationBoard::Row {
  const station::SlotEntry* entry = nullptr;
  std::string unit;
  std::string step;  // "step 2/5 Version"; empty before the first
  // From 0 to 1 within the current step; at 0 no bar is drawn.
  double fraction = 0;
  std::optional<station::RunEnd> end;
};

// The observer of one slot: each call taken to the board under its lock.
class StationBoard::SlotTeller final : public station::SlotObserver {
 public:
  SlotTeller(StationBoard& board, size_t slot) : board_(board), slot_(slot) {}

  void UnitLabelled(std::string_view unit) override {
    board_.Told(slot_, [&](Row& row) {
      row.unit = std::string(unit);
      // The width is shared by all rows and only grows, so a longer label widens the column for
      // every slot at the redraw that follows.
      board_.unit_width_ = std::max(board_.unit_width_, DisplayWidth(unit));
    });
  }
  void StepStarted(const station::StepStart& step) override {
    const std::string text = Fill(_("step %1/%2 %3"), {std::to_string(step.index + 1),
                                                       std::to_string(step.count), step.name});
    board_.Told(slot_, [&](Row& row) {
      row.step = text;
      // Reset so that the finished step's bar does not stay beside the new step's name.
      row.fraction = 0;
      // On a terminal the row itself shows the step; elsewhere this line is the only sign that it
      // began.
      if (!board_.on_terminal_) board_.WriteNote(row.entry->name + ": " + text);
    });
  }
  void Progress(double fraction) override {
    // The false leaves the redraw to the time limit in Told. The fraction is stored even when
    // nothing is drawn, so the next drawing shows the latest value.
    board_.Told(
        slot_, [fraction](Row& row) { row.fraction = fraction; }, false);
  }
  void AttemptEnded(const station::StepStart& step, const plans::AttemptResult& attempt) override {
    const CliOptions& options = board_.options_;
    if (!options.plan) return;  // one procedure tells its result alone
    const plans::Plan& plan = options.plan->plan;
    // Keeps an index beyond the plan from reaching the unchecked plan.steps[] below.
    if (step.index >= plan.steps.size()) return;
    board_.Told(slot_, [&](Row& row) {
      if (options.json) {
        nlohmann::ordered_json object = {
            {"slot", row.entry->name},
            {"slot_index", row.entry->index},
            {"address", options.addresses.first},
            {"unit", row.unit},
            {"plan", plan.name},
            {"revision", plan.revision},
        };
        plans::StepRun run;
        run.index = step.index;
        // Merged after the slot's own keys: where both objects have a key, the attempt's value
        // stays.
        object.update(plans::AttemptJson(plan.steps[step.index], run, attempt));
        board_.WriteOut(Json(object));
      } else {
        board_.WriteOut(
            AttemptLines(plan, plan.steps[step.index], step.index, attempt, row.entry->name + " "));
      }
    });
  }
  void Message(std::string_view text) override {
    board_.Told(slot_,
                [&](Row& row) { board_.WriteNote(row.entry->name + ": " + std::string(text)); });
  }
  void KeyAsked(size_t number, size_t count, std::string_view prompt) override {
    board_.Told(slot_, [&](Row& row) {
      board_.WriteNote(row.entry->name + ": " +
                       Fill(_("key %1/%2, the display asks: %3 (Ctrl+C abandons)"),
                            {std::to_string(number), std::to_string(count), prompt}));
    });
  }
  void ConnectionChanged(const ConnectionState& state) override {
    board_.Told(slot_, [&](Row& row) {
      board_.WriteNote("volmar50-cli: " + row.entry->name + ": " + ConnectionSentence(state));
      if (const std::string advice = HolderAdvice(state.likely_holder); !advice.empty()) {
        board_.WriteNote("volmar50-cli: " + row.entry->name + ": " + advice);
      }
    });
  }
  void RunEnded(const station::RunEnd& end) override {
    board_.Told(slot_, [&](Row& row) {
      // Set before WriteEnd, whose notes and result line redraw the board: the row beneath them
      // then already shows the end.
      row.end = end;
      board_.WriteEnd(slot_, end);
    });
  }

 private:
  StationBoard& board_;
  size_t slot_;
};

// The board needs one terminal row more than there are slots, since the cursor rests on the line
// below the last one: 4 slots need at least 5 rows. Width defaults to 80 columns and is never
// taken as less than 20, which keeps the subtraction in RowText from wrapping.
StationBoard::StationBoard(std::ostream& out, std::ostream* notes,
                           std::optional<TerminalSize> terminal, const CliOptions& options,
                           std::span<const station::SlotEntry> slots,
                           std::span<const std::string> units)
    : out_(out),
      notes_(notes),
      on_terminal_(notes != nullptr && terminal && terminal->rows > slots.size()),
      columns_(std::max<size_t>(terminal ? terminal->columns : 80, 20)),
      options_(options) {
  for (size_t i = 0; i < slots.size(); ++i) {
    // `units` is read by the slots' index, so it needs an entry for each slot, empty where the
    // label is not known yet.
    rows_.push_back({&slots[i], units[i], {}, 0, std::nullopt});
    tellers_.push_back(std::make_unique<SlotTeller>(*this, i));
    name_width_ = std::max(name_width_, DisplayWidth(slots[i].name));
    unit_width_ = std::max(unit_width_, DisplayWidth(units[i]));
  }
  std::lock_guard lock(mutex_);
  // Shows each slot as "starting" before its first event arrives.
  if (on_terminal_) Draw();
}

// Defined here because Row and SlotTeller are incomplete types in the header, and destroying the
// vectors needs them whole.
StationBoard::~StationBoard() = default;

// The board owns the observer, so the reference holds only as long as the board does. An index out
// of range throws.
station::SlotObserver& StationBoard::observer(size_t slot) {
  return *tellers_.at(slot);
}

// Takes the lock itself, so it must not be called from a change running inside Told: the mutex is
// not recursive. Code there uses WriteNote.
void StationBoard::Note(const std::string& line) {
  std::lock_guard lock(mutex_);
  WriteNote(line);
}

// With drawn_ at zero, Erase does nothing, so an event told later would draw a second board below
// the first. The entries are copied into the outcomes.
std::vector<SlotOutcome> StationBoard::Finish() {
  std::lock_guard lock(mutex_);
  // The board's last drawing stays on the terminal, above the summary.
  drawn_ = 0;
  std::vector<SlotOutcome> outcomes;
  for (const Row& row : rows_) outcomes.push_back({*row.entry, row.unit, row.end});
  return outcomes;
}

// The change runs with the lock held and may write notes or results; off a terminal, those writes
// are all that appears.
void StationBoard::Told(size_t slot, const std::function<void(Row&)>& change, bool redraw) {
  std::lock_guard lock(mutex_);
  change(rows_.at(slot));
  if (!on_terminal_) return;
  const auto now = std::chrono::steady_clock::now();
  // The time counts from the last drawing for any slot: progress told 40 ms after it waits, at 100
  // ms or more it is drawn.
  if (!redraw && now - last_draw_ < kProgressRedraw) return;
  Erase();
  Draw();
}

void StationBoard::WriteNote(const std::string& line) {
  if (notes_ == nullptr) return;
  Erase();
  *notes_ << line << '\n';
  if (on_terminal_) Draw();
  *notes_ << std::flush;
}

void StationBoard::WriteOut(const std::string& text) {
  Erase();
  // The two streams have separate buffers and may share one terminal, so the erasing must get
  // there before the result text does.
  if (notes_ != nullptr) *notes_ << std::flush;
  out_ << text << std::flush;
  if (on_terminal_) Draw();
}

void StationBoard::WriteEnd(size_t slot, const station::RunEnd& end) {
  const Row& row = rows_.at(slot);
  const station::SlotEntry& entry = *row.entry;
  // Trouble with the record is told as a note ahead of the result line. A unit left untested
  // because its start could not be recorded gets none here; EndMessage gives that reason.
  if (notes_ != nullptr) {
    if (end.missing_record == station::MissingRecord::End) {
      WriteNote("volmar50-cli: " + entry.name + ": " + MissingEndText(end));
    } else if (end.tested && !end.record_error.empty()) {
      WriteNote("volmar50-cli: " + entry.name + ": " +
                Fill(_("the run could not be recorded: %1"), {end.record_error}));
    }
  }
  const std::string message = EndMessage(entry, end);
  const char* step = options_.step->name;
  if (options_.json) {
    // The result here is the terminal's verdict alone: a pass whose end could not be recorded
    // still has "ok" true, while the row and the summary say "no record".
    nlohmann::ordered_json object = {
        {"slot", entry.name},
        {"slot_index", entry.index},
        {"address", options_.addresses.first},
        {"unit", row.unit},
        {"step", step},
        {"ok", end.tested && end.verdict == ProcedureOutcome::Passed},
        {"result", EndResultName(end)},
        {"message", message},
        {"ms", end.duration_us / 1000},
    };
    // The key is present in each unit's object, null when no step failed.
    object["failing_step"] =
        end.failing_step ? nlohmann::ordered_json(end.failing_step_name) : nullptr;
    WriteOut(Json(object));
    return;
  }
  // OnOneLine keeps a message with line breaks from splitting the unit's result over several
  // lines.
  std::string line = entry.name + (row.unit.empty() ? "" : " " + row.unit) + " " + step + ": " +
                     _(EndResultName(end)) + ": " + OnOneLine(message);
  if (end.tested) line += " (" + Milliseconds(end.duration_us) + ")";
  WriteOut(line + '\n');
}

// Reasons that kept the run from starting are tested first, as the verdict and the plan's results
// mean something only after them. It reads just its arguments and the options, so it needs no
// lock.
std::string StationBoard::EndMessage(const station::SlotEntry& entry,
                                     const station::RunEnd& end) const {
  if (end.port_refused) {
    const std::string& device = end.port_refused->device;
    const std::string port = !device.empty() && device != entry.port
                                 ? Fill(_("%1 (%2)"), {entry.port, device})
                                 : entry.port;
    return Fill(_("%1 cannot be opened: %2"), {port, PortRefusalText(*end.port_refused)});
  }
  if (!end.label_error.empty()) {
    return Fill(_("the unit's label cannot be allocated by the server, so nothing was sent: %1"),
                {end.label_error});
  }
  if (end.missing_record == station::MissingRecord::Start) {
    return Fill(_("the run cannot be recorded, so nothing was sent: %1"), {end.record_error});
  }
  if (!end.tested) return end.text;
  if (end.verdict == ProcedureOutcome::Stopped) {
    return _(options_.step->stopped != nullptr ? options_.step->stopped : "Stopped by Ctrl+C.");
  }
  if (options_.plan) return VerdictText(options_.plan->plan, end.plan_run);
  return end.text;
}

std::string StationBoard::EndDetail(const station::SlotEntry& entry,
                                    const station::RunEnd& end) const {
  if (end.missing_record == station::MissingRecord::End) return MissingEndText(end);
  // A failing step presumes a plan among the options, since the plan is used here without a test.
  if (end.failing_step) return FailingStepText(options_.plan->plan, end);
  if (!end.tested || end.verdict != ProcedureOutcome::Passed) return EndMessage(entry, end);
  return {};
}

std::string StationBoard::RowText(const Row& row) const {
  // On a narrow terminal the name and the unit give way, not the state.
  const size_t room = columns_ > kStateRoom + 4 ? columns_ - kStateRoom - 4 : 8;
  // The 4 taken off above is the two-column gap after each field. At 80 columns the room is 44: a
  // name of 6 and a unit of 30 reserve 22 for the unit, leave the name its 6, and then give the
  // unit its full 30 of the remaining 38.
  const size_t unit_share = std::min(unit_width_, room / 2);
  const size_t name_width = std::min(name_width_, room - unit_share);
  const size_t unit_width = std::min(unit_width_, room - name_width);
  std::string text = PaddedToWidth(CutToWidth(row.entry->name, name_width), name_width + 2);
  // While no slot has a label, the column is left out of every row.
  if (unit_width_ != 0) text += PaddedToWidth(CutToWidth(row.unit, unit_width), unit_width + 2);
  if (row.end) {
    const station::RunEnd& end = *row.end;
    text += _(ShownResultName(end));
    const std::string detail = EndDetail(*row.entry, end);
    if (!detail.empty()) text += ": " + detail;
    if (end.tested) text += " (" + Milliseconds(end.duration_us) + ")";
  } else if (row.step.empty()) {
    text += _("starting");
  } else {
    text += row.step;
    if (row.fraction > 0) {
      // A fraction of 0.375 gives 7 '#', 13 '-' and "37%". The std::min holds the bar at full for
      // a fraction above 1, where the subtraction would otherwise wrap.
      const auto filled = static_cast<size_t>(row.fraction * kBarWidth);
      text += "  [" + std::string(std::min(filled, kBarWidth), '#') +
              std::string(kBarWidth - std::min(filled, kBarWidth), '-') + "] " +
              std::to_string(static_cast<int>(row.fraction * 100)) + "%";
    }
  }
  // One line each, whatever the terminal's width: the board's lines are
  // counted to draw it again in place.
  return CutToWidth(OnOneLine(text), columns_ - 1);
}

void StationBoard::Erase() {
  // Zero before the first drawing, after an erase and whenever the board is not on a terminal.
  // This also keeps a null notes_ from being used below.
  if (drawn_ == 0) return;
  // To the start of the board's first line, and everything below it cleared.
  *notes_ << "\x1b[" << drawn_ << "F\x1b[J";
  drawn_ = 0;
}

// Starts at the cursor, so an earlier drawing has to be erased first, and callers check
// on_terminal_ because notes_ is used without a test.
void StationBoard::Draw() {
  std::string board;
  for (const Row& row : rows_) board += RowText(row) + '\n';
  *notes_ << board << std::flush;
  drawn_ = rows_.size();
  // Drawings made for notes and results count too, and put off the next progress redraw.
  last_draw_ = std::chrono::steady_clock::now();
}

void PrintStationSummary(std::ostream& out, const StationBoard& board,
                         const std::vector<SlotOutcome>& outcomes) {
  // Each column is as wide as its translated heading or its longest value, plus a gap of two:
  // "unit" alone takes 6, a label of 10 columns makes it 12.
  size_t slot_width = DisplayWidth(_("slot")) + 2;
  size_t unit_width = DisplayWidth(_("unit")) + 2;
  size_t result_width = DisplayWidth(_("result")) + 2;
  for (const SlotOutcome& o : outcomes) {
    slot_width = std::max(slot_width, DisplayWidth(o.entry.name) + 2);
    unit_width = std::max(unit_width, DisplayWidth(o.unit) + 2);
    if (o.end) result_width = std::max(result_width, DisplayWidth(_(ShownResultName(*o.end))) + 2);
  }
  // Slots without an end were not measured above; the English "not tested" is 10 columns wide and
  // fits in 12 with its gap.
  result_width = std::max(result_width, size_t{12});
  constexpr size_t kTimeWidth = 12;
  out << PaddedToWidth(_("slot"), slot_width) << PaddedToWidth(_("unit"), unit_width)
      << PaddedToWidth(_("result"), result_width) << PaddedToWidth(_("time"), kTimeWidth)
      << _("failing step") << '\n';
  for (const SlotOutcome& o : outcomes) {
    out << PaddedToWidth(o.entry.name, slot_width) << PaddedToWidth(o.unit, unit_width);
    if (!o.end) {
      out << PaddedToWidth(_("not tested"), result_width) << "-\n";
      continue;
    }
    const station::RunEnd& end = *o.end;
    // Called without the board's lock, which works because EndDetail does not read the rows.
    const std::string detail = board.EndDetail(o.entry, end);
    out << PaddedToWidth(_(ShownResultName(end)), result_width)
        << PaddedToWidth(end.tested ? Milliseconds(end.duration_us) : "-", kTimeWidth)
        << (detail.empty() ? "-" : OnOneLine(detail)) << '\n';
  }
  out << std::flush;
}

}  // namespace volmar::cli
