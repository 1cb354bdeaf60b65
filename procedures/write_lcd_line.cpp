#include "write_lcd_line.h"

#include "command_codes.h"

#include <algorithm>
#include <cstddef>

namespace volmar {

namespace {
constexpr uint8_t kDisplayLine = 1;
constexpr size_t kMaxText = 252;  // the request length is one byte: 2 + 252 < 256
}  // namespace

void WriteLcdLine(Link& link, Operator& op, std::string_view text) {
  const size_t n = std::min(text.size(), kMaxText);
  link.RequestBuffer[0] = command::kDisplayText;
  link.RequestBuffer[1] = kDisplayLine;
  std::copy_n(reinterpret_cast<const uint8_t*>(text.data()), n, link.RequestBuffer.begin() + 2);
  link.Transact(static_cast<uint8_t>(n + 2), op.Address());
}

}  // namespace volmar
