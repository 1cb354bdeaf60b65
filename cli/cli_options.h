// The command line of volmar50-cli: the port, the terminals, the output form
// and one subcommand with its own arguments.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/address_range.h"
#include "cli/exit_code.h"
#include "cli/steps.h"
#include "link/port/baud_items.h"
#include "link/port/com_port.h"
#include "records/record_store.h"
#include "records/yield_figures.h"

namespace volmar::cli {

struct PlanSession;

struct CliOptions {
  // A com port, a device path or a name in /dev/serial/by-id or by-path.
  std::string port = PortName(ComPort::Com1);
  bool port_given = false;
  // --slot: the station's fixtures, PORT[=NAME] each, run at once; without
  // them and without --port, the configuration's slot lines.
  std::vector<std::string> slots;
  uint32_t baud = StartBaudItem().rate;
  AddressRange addresses;
  bool json = false;
  bool quiet = false;
  // A pcapng capture of the line ("-": standard output); empty for none.
  std::string capture;
  // The capture starts a new file when it reaches this many megabytes
  // (0: never); the older files are kept as FILE.1 to FILE.9.
  uint32_t capture_size_mb = 100;

  // `ports`: list the serial ports instead of running a step.
  bool list_ports = false;
  // The subcommand: its row of Steps().
  const StepRow* step = FindStep("version");
  // watch: cycles per terminal; 0 runs until Ctrl+C.
  uint32_t count = 0;
  // loop-test: the PC's port wired to the terminal's RS232 port, named as
  // `port` is.
  std::string aux;
  // program, eeprom, rs232: the file to send.
  std::string file;
  // eeprom: the EEPROM address of the file's first byte.
  uint16_t eeprom_address = 0;
  // plan: the JUnit file (empty for none), and the plan read from `file`.
  std::string junit;
  std::shared_ptr<PlanSession> plan;
  // The plan's units take their labels from the line's server.
  bool server_labels = false;

  // A record of every run is kept unless --no-record.
  bool record = true;
  // --records: the line's PostgreSQL server the records are forwarded to,
  // and that `records` and `report` ask.
  std::string records_url;
  // --unit: the unit's label; "{address}" stands for each terminal's address.
  std::string unit;
  // `records`: list the records that `filter` wants instead of running a step.
  bool list_records = false;
  records::RecordFilter filter;
  // records --pending: those that wait to be forwarded.
  bool pending = false;
  bool csv = false;
  // `report UNIT`: whether the unit passed every factory test since its
  // last programming.
  bool report = false;
  std::string report_unit;
  // `yield`: the figures of the runs `filter` wants (its unit, station,
  // slot and times), of one plan or procedure, shared out by `yield_by`.
  bool yield = false;
  std::optional<std::string> yield_plan;
  records::YieldGrouping yield_by = records::YieldGrouping::None;
  // `yield --html`: the page to write the yield to, in place of the tables.
  std::string yield_html;

  // Recording was asked for by name, or by labels from the server: a run
  // that cannot record sends nothing.
  bool RecordingAsked() const {
    return record && (!records_url.empty() || !unit.empty() || server_labels);
  }
};

// Reads the command line into `options`. Returns an exit code when the run
// ends here: after --help or --version (0, text on `out`) or a usage error
// (3, the error and the usage line on `err`).
std::optional<ExitCode> ParseCommandLine(int argc, const char* const* argv, CliOptions& options,
                                         std::ostream& out, std::ostream& err);

}  // namespace volmar::cli
