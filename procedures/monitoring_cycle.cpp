/*
 * Builds three or four requests in turn in the link's one RequestBuffer, each sent before the next
 * overwrites it, and gathers their acceptance into one flag.
 */
#include "procedures/monitoring_cycle.h"

#include <span>

#include "link/protocol/requests.h"
#include "procedures/statistics_line.h"

namespace volmar {

namespace {
constexpr uint8_t kStatisticsRow = 1;
// The output byte is an ASCII digit: '0' plus 1 for output 1, plus 2 for output 2.
constexpr uint8_t kOutputsBase = '0';
}  // namespace

uint8_t OutputsByte(DigitalOutputs outputs) {
  // Both outputs on give '0' + 1 + 2 = '3'.
  return static_cast<uint8_t>(kOutputsBase + (outputs.out1 ? 1 : 0) + (outputs.out2 ? 2 : 0));
}

bool RunMonitoringCycle(Link& link, Operator& op, std::optional<DigitalOutputs> outputs) {
  auto& request = link.RequestBuffer;
  bool all_answered = link.Transact(PutPoll(request), op.Address()).accepted();
  // &= still evaluates its right side when the flag is false; && would skip the request.
  all_answered &= link.Transact(PutSecondPoll(request), op.Address()).accepted();

  // A copy, so the display exchange cannot alter the numbers already shown.
  const LinkCounters counters = link.LinkCounters;
  op.ShowLinkCounters(counters);

  const StatisticsLine line = MakeStatisticsLine(counters);
  const std::span<const uint8_t> text(reinterpret_cast<const uint8_t*>(line.data()), line.size());
  all_answered &=
      link.Transact(PutDisplayText(request, kStatisticsRow, text), op.Address()).accepted();

  // No value sends nothing, whereas two false outputs send '0'.
  if (outputs) {
    all_answered &=
        link.Transact(PutOutputs(request, OutputsByte(*outputs)), op.Address()).accepted();
  }
  return all_answered;
}

}  // namespace volmar
