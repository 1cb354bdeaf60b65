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

void RunMonitoringCycle(Link& link, Operator& op, std::optional<DigitalOutputs> outputs) {
  auto& request = link.RequestBuffer;
  link.Transact(PutPoll(request), op.Address());
  link.Transact(PutSecondPoll(request), op.Address());

  const LinkCounters counters = link.LinkCounters;
  op.ShowLinkCounters(counters);

  const StatisticsLine line = MakeStatisticsLine(counters);
  link.Transact(PutDisplayText(request, kStatisticsRow,
                               {reinterpret_cast<const uint8_t*>(line.data()), line.size()}),
                op.Address());

  if (outputs) {
    const auto byte =
        static_cast<uint8_t>(kOutputsBase + (outputs->out1 ? 1 : 0) + (outputs->out2 ? 2 : 0));
    link.Transact(PutOutputs(request, byte), op.Address());
  }
}

}  // namespace volmar
