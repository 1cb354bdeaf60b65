#include "station/version_ask.h"

#include "procedures/version_query.h"

namespace volmar::station {

ProcedureResult AskVersion(Link& link, Operator& op, plans::TerminalText terminal_text) {
  link.DeviceState.VersionText.Clear();
  const ExchangeOutcome asked = QueryVersion(link, op);
  if (!asked.accepted()) return {ProcedureOutcome::NoAnswer, {}};
  // The terminal pads its version with blanks to the record's 40 bytes.
  std::string_view version = link.DeviceState.VersionText.Shown();
  version = version.substr(0, version.find_last_not_of(' ') + 1);
  if (link.DeviceState.VersionText.empty()) return {ProcedureOutcome::Failed, {}};
  return {ProcedureOutcome::Passed, terminal_text(version)};
}

}  // namespace volmar::station
