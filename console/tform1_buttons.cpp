// The command buttons: each writes its request from the values that stand in
// the window now and makes one exchange. None looks at the outcome; STATUS
// and the value fields show it.
#include <QCheckBox>
#include <QLineEdit>
#include <algorithm>

#include "code_page_1254.h"
#include "command_codes.h"
#include "int_spin_field.h"
#include "request_bytes.h"
#include "tform1.h"

namespace volmar {

namespace {

constexpr uint8_t kScrollingTextBlock = 16;
constexpr uint8_t kCalibrationBlock = 0;
constexpr uint8_t kBlockValuesFollow = 0xAA;

constexpr size_t kNvramTextLength = 8;
constexpr qsizetype kScrollingTextLimit = 200;
constexpr size_t kScrollingTextPadding = 21;

uint32_t Bits(const IntSpinField* field) {
  return static_cast<uint32_t>(field->Value());
}

}  // namespace

void TForm1::ResetCNTRClick() {
  auto& request = link_.RequestBuffer;
  request[0] = command::kCounterPresets;
  PutLe32(request, 1, Bits(vsenc));
  PutLe32(request, 5, Bits(vsctr0));
  PutLe32(request, 9, Bits(vsctr1));
  // The request is 21 bytes long; its tail carries nothing, so it goes out as
  // zeros rather than as leftovers of earlier exchanges.
  std::fill(request.begin() + 13, request.begin() + 21, uint8_t{0});
  Send(21);
}

void TForm1::ONAYClick() {
  auto& request = link_.RequestBuffer;
  request[0] = command::kConfirm;
  request[1] = 1;
  request[2] = 4;
  request[3] = 1;
  Send(4);
}

void TForm1::SORClick() {
  auto& request = link_.RequestBuffer;
  request[0] = command::kQuery;
  request[1] = 2;
  request[2] = 4;
  request[3] = FTYP->isChecked() ? 1 : 0;
  Send(4);
}

void TForm1::nvramokuClick() {
  // Emptied first: a reply without the NVRAM record leaves the field empty.
  link_.DeviceState.NvramText.Clear();
  auto& request = link_.RequestBuffer;
  request[0] = command::kNvram;
  request[1] = 1;
  Send(2);
  ShowNvramText(link_.DeviceState.NvramText);
}

void TForm1::nvramyazClick() {
  QByteArray text = EncodeForTerminal(nvram->text());
  text = text.leftJustified(kNvramTextLength, ' ', true);
  auto& request = link_.RequestBuffer;
  request[0] = command::kNvram;
  request[1] = 0;
  std::copy(text.begin(), text.end(), request.begin() + 2);
  Send(10);
}

void TForm1::EEPPRINTClick() {
  const uint32_t length = Bits(buzunluk);
  auto& request = link_.RequestBuffer;
  request[0] = command::kEepromPrint;
  PutLe16(request, 1, Bits(badres));
  PutLe16(request, 3, length);
  // The terminal prints before it answers: one millisecond more per byte.
  link_.ReplyWait = static_cast<uint16_t>(link_.BaudReplyWait + length);
  Send(5);
  link_.ReplyWait = link_.BaudReplyWait;
}

void TForm1::FTLCDClick() {
  auto& request = link_.RequestBuffer;
  request[0] = command::kDisplayFromEeprom;
  request[1] = static_cast<uint8_t>(Bits(Sat));
  request[2] = static_cast<uint8_t>(Bits(Sut));
  PutLe16(request, 3, Bits(badres));
  request[5] = static_cast<uint8_t>(Bits(buzunluk));
  Send(6);
}

void TForm1::pcramsClick() {
  const QByteArray text = EncodeForTerminal(lcdmsg->text()).left(kScrollingTextLimit);
  const auto length = static_cast<size_t>(text.size());
  auto& request = link_.RequestBuffer;
  request[0] = command::kParameterBlock;
  request[1] = kScrollingTextBlock;
  request[2] = kBlockValuesFollow;
  request[3] = static_cast<uint8_t>(Bits(satno));
  request[4] = static_cast<uint8_t>(Bits(sure));
  request[5] = static_cast<uint8_t>(length + 1);
  request[6] = 0;
  const auto padding = std::copy(text.begin(), text.end(), request.begin() + 7);
  std::fill_n(padding, kScrollingTextPadding, uint8_t{' '});
  // The last byte of the request carries nothing: a zero, not a leftover.
  request[length + 28] = 0;
  Send(static_cast<uint8_t>(length + 29));
}

void TForm1::pcramrClick() {
  auto& request = link_.RequestBuffer;
  request[0] = command::kParameterBlock;
  request[1] = kScrollingTextBlock;
  request[2] = 0;
  Send(3);
}

void TForm1::prm2Click() {
  const uint32_t calibration = Bits(vkalib);
  const auto flags =
      static_cast<uint8_t>((eps2s->isChecked() ? 0x01 : 0) | (erss->isChecked() ? 0x02 : 0) |
                           (esent->isChecked() ? 0x04 : 0) | (ersrow->isChecked() ? 0x08 : 0));
  auto& request = link_.RequestBuffer;
  request[0] = command::kParameterBlock;
  request[1] = kCalibrationBlock;
  request[2] = kBlockValuesFollow;
  // The calibration value alone goes most significant byte first.
  request[3] = static_cast<uint8_t>(calibration >> 8);
  request[4] = static_cast<uint8_t>(calibration);
  request[5] = flags;
  Send(6);
}

void TForm1::qtnmodClick() {
  auto& request = link_.RequestBuffer;
  request[0] = command::kMode;
  request[1] = 5;
  request[2] = qtnmod->isChecked() ? 1 : 0;
  Send(3);
}

void TForm1::ssaatClick() {
  // The time of day first, then the date.
  const QTime time_of_day = QTime::currentTime();
  const QDate date = QDate::currentDate();
  ssaatClick(time_of_day, date);
}

void TForm1::ssaatClick(QTime time_of_day, QDate date) {
  auto& request = link_.RequestBuffer;
  request[0] = command::kSetClock;
  request[1] = Bcd(time_of_day.second());
  request[2] = Bcd(time_of_day.minute());
  request[3] = Bcd(time_of_day.hour());
  request[4] = 0x01;
  request[5] = Bcd(date.day());
  request[6] = Bcd(date.month());
  request[7] = Bcd(date.year() - 2000);
  Send(8);
}

}  // namespace volmar
