#include "procedures/write_lcd_line.h"

#include "link/protocol/requests.h"

#include <algorithm>
#include <cstddef>

namespace volmar {

namespace {
constexpr uint8_t kDisplayLine = 1;
constexpr size_t kMaxText = 252;  // the request length is one byte: 2 + 252 < 256
}  // namespace

ExchangeOutcome WriteLcdLine(Link& link, Operator& op, std::string_view text) {
  const size_t n = std::min(text.size(), kMaxText);
  // The span only views the caller's characters; nothing is copied here.
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), n);
  return link.Transact(PutDisplayText(link.RequestBuffer, kDisplayLine, bytes), op.Address());
}

}  // namespace volmar
