#include "procedures/version_query.h"

#include "link/protocol/requests.h"

namespace volmar {

namespace {
constexpr uint16_t kVersionReplyWait = 100;
}  // namespace

void QueryVersion(Link& link, Operator& op) {
  link.TransactWithReplyWait(PutVersionQuery(link.RequestBuffer), op.Address(), kVersionReplyWait);
}

}  // namespace volmar
