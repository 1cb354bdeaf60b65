/*
 * Builds the query in the link's own request buffer and runs it as one exchange with a shortened
 * wait.
 */
#include "procedures/version_query.h"

#include "link/protocol/requests.h"

namespace volmar {

namespace {
constexpr uint16_t kVersionReplyWait = 100;
}  // namespace

ExchangeOutcome QueryVersion(Link& link, Operator& op) {
  return link.TransactWithReplyWait(PutVersionQuery(link.RequestBuffer), op.Address(),
                                    kVersionReplyWait);
}

}  // namespace volmar
