// Bytes from the line into what the window's fields show, without a window:
// the record decoder fills the device values and tells a listener that
// formats each changed field with the window's own functions; texts in code
// page 1254 up to their first zero byte, numbers, the motor byte and the
// statistics row made from the decoded numbers. Beyond not crashing, each
// text must show one character per byte before the first zero, and each
// number must read back as its value.
//
// Input layout: byte 0 is the record-area length the reply announces, the
// rest is the record area as the decoder finds it in the unpacked reply.
#include <QString>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "console/code_page_1254.h"
#include "console/field_text.h"
#include "link/link.h"
#include "link/link_listener.h"
#include "link/protocol/frame_codec.h"
#include "link/protocol/record_decoder.h"
#include "procedures/statistics_line.h"

namespace {

using volmar::DeviceField;
using volmar::DeviceState;

void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "field text: %s\n", what);
  std::abort();
}

// A text as a window field shows it: the bytes before the first zero byte,
// each one character, a printable ASCII byte as itself, and each character
// one byte again on its way back to the terminal.
void CheckShown(std::string_view bytes, const QString& shown) {
  const std::string_view before_zero = bytes.substr(0, bytes.find('\0'));
  Require(shown.size() == static_cast<qsizetype>(before_zero.size()), "one character per byte");
  for (size_t i = 0; i < before_zero.size(); ++i) {
    const auto byte = static_cast<unsigned char>(before_zero[i]);
    if (byte >= 0x20 && byte < 0x7F)
      Require(shown[static_cast<qsizetype>(i)] == QChar(byte), "ASCII as itself");
  }
  Require(volmar::EncodeForTerminal(shown).size() == shown.size(), "one byte per character back");
}

void CheckNumber(const QString& text, long long value) {
  bool ok = false;
  Require(text.toLongLong(&ok) == value && ok, "a number reads back as its value");
}

class FieldsShown final : public volmar::LinkListener {
 public:
  void StatusChanged(const char* text) override {
    Require(!QString::fromUtf8(text).isEmpty(), "a status text");
  }
  void MotorChanged(uint8_t value) override { CheckNumber(volmar::MotorText(value), value); }
  void DeviceFieldChanged(DeviceField field, const DeviceState& state) override {
    const QString text = volmar::DeviceFieldText(field, state);
    switch (field) {
      case DeviceField::Counter0:
        return CheckNumber(text, state.Counter0);
      case DeviceField::Counter1:
        return CheckNumber(text, state.Counter1);
      case DeviceField::Encoder:
        return CheckNumber(text, state.Encoder);
      case DeviceField::DigitalInputs:
        return CheckNumber(text, state.DigitalInputs);
      case DeviceField::KeyCode:
        return CheckNumber(text, state.KeyCode);
      case DeviceField::DataText:
        return CheckShown(state.DataText.View(), text);
      case DeviceField::ExtDataText:
        return CheckShown(state.ExtDataText.View(), text);
      case DeviceField::VersionText:
        return CheckShown(state.VersionText.View(), text);
    }
  }
};

// The statistics row from decoded numbers: blanks, digits, signs and slashes
// only, starting with the first number whole.
void CheckStatistics(const volmar::LinkCounters& counters) {
  const volmar::StatisticsLine line = volmar::MakeStatisticsLine(counters);
  const std::string_view row(line.data(), line.size());
  Require(row.find_first_not_of("0123456789-/ ") == std::string_view::npos, "row characters");
  const QString first = QString::number(counters.PS) + QLatin1Char(' ');
  Require(QString::fromLatin1(row.data(), static_cast<qsizetype>(row.size())).startsWith(first),
          "row starts with PS");
}

// The unpacked reply as the decoder reads it; bytes past the input stay zero.
volmar::RequestBufferArea& Unpacked() {
  static volmar::RequestBufferArea area{};
  return area;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t length = data[0];
  const size_t start = volmar::RecordStart(0);
  volmar::RequestBufferArea& area = Unpacked();
  const size_t count = std::min(size - 1, area.size() - start);
  std::copy_n(data + 1, count, area.begin() + static_cast<long>(start));

  DeviceState state;
  FieldsShown window;
  volmar::DecodeRecords(area, length, start, state, &window);
  CheckShown(state.NvramText.View(), volmar::DecodeFromTerminal(state.NvramText.View()));
  CheckStatistics({state.Counter0, state.Counter1, state.Encoder});
  CheckShown({reinterpret_cast<const char*>(data + 1), size - 1},
             volmar::DecodeFromTerminal({reinterpret_cast<const char*>(data + 1), size - 1}));

  std::fill_n(area.begin() + static_cast<long>(start), count, uint8_t{0});
  return 0;
}
