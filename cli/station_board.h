// What a station's run shows while its slots run at once: on stderr a line
// per slot that stays in place on a terminal (plain lines in a log or a
// pipe), with the slots' messages above it; on stdout each attempt of a plan
// and each unit's result as it ends, as text or as JSON lines carrying the
// slot. The slots tell it from their own threads; it takes its own lock.
#pragma once

#include <chrono>
#include <cstddef>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/plan_command.h"
#include "station/slot_entry.h"
#include "station/slot_observer.h"

namespace volmar::cli {

// A slot's unit as the run ended it.
struct SlotOutcome {
  station::SlotEntry entry;
  std::string unit;
  // None when the slot never told its end (it cannot happen but is shown).
  std::optional<station::RunEnd> end;
};

struct TerminalSize {
  size_t columns = 80;
  size_t rows = 24;
};

class StationBoard {
 public:
  // `notes` is nullptr for --quiet; `terminal` is the size of the terminal
  // it goes to, none when it is no terminal. A terminal with no room for a
  // line per slot below its first gets plain lines.
  StationBoard(std::ostream& out, std::ostream* notes, std::optional<TerminalSize> terminal,
               const CliOptions& options, std::span<const station::SlotEntry> slots,
               std::span<const std::string> units);
  ~StationBoard();
  StationBoard(const StationBoard&) = delete;
  StationBoard& operator=(const StationBoard&) = delete;

  station::SlotObserver& observer(size_t slot);
  // A note of the run's own, above the board.
  void Note(const std::string& line);
  // Draws the board's last state for good; what every slot came to.
  std::vector<SlotOutcome> Finish();

  // The result line's message of a run that ended so.
  std::string EndMessage(const station::SlotEntry& entry, const station::RunEnd& end) const;
  // What the slot's row and the summary say of its end beside the result:
  // the failing step, why it was not tested or its record is missing;
  // empty for a pass.
  std::string EndDetail(const station::SlotEntry& entry, const station::RunEnd& end) const;

 private:
  class SlotTeller;
  struct Row;
  friend class SlotTeller;

  void Told(size_t slot, const std::function<void(Row&)>& change, bool redraw = true);
  void WriteNote(const std::string& line);                 // under the lock
  void WriteOut(const std::string& text);                  // under the lock
  void WriteEnd(size_t slot, const station::RunEnd& end);  // under the lock
  std::string RowText(const Row& row) const;
  void Erase();
  void Draw();

  std::ostream& out_;
  std::ostream* notes_;
  bool on_terminal_;
  size_t columns_;
  const CliOptions& options_;
  std::mutex mutex_;
  std::vector<Row> rows_;
  std::vector<std::unique_ptr<SlotTeller>> tellers_;
  size_t drawn_ = 0;  // lines of the board on the terminal now
  size_t name_width_ = 0;
  size_t unit_width_ = 0;
  std::chrono::steady_clock::time_point last_draw_{};
};

// The table that ends a station's run: slot, unit, result, time, and the
// failing step or the reason.
void PrintStationSummary(std::ostream& out, const StationBoard& board,
                         const std::vector<SlotOutcome>& outcomes);

}  // namespace volmar::cli
