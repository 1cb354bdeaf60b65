// The command buttons: each reads the values that stand in the window now,
// builds its request and makes one exchange. None looks at the outcome;
// STATUS and the value fields show it.
#include <QCheckBox>
#include <QLineEdit>

#include "console/code_page_1254.h"
#include "console/int_spin_field.h"
#include "console/tform1.h"
#include "link/protocol/requests.h"

namespace volmar {

namespace {

uint32_t Bits(const IntSpinField* field) {
  return static_cast<uint32_t>(field->Value());
}

std::span<const uint8_t> AsBytes(const QByteArray& text) {
  return {reinterpret_cast<const uint8_t*>(text.constData()), static_cast<size_t>(text.size())};
}

}  // namespace

void TForm1::ResetCNTRClick() {
  Send(PutCounterPresets(link_.RequestBuffer, Bits(ui.vsenc), Bits(ui.vsctr0), Bits(ui.vsctr1)));
}

void TForm1::ONAYClick() {
  Send(PutConfirm(link_.RequestBuffer));
}

void TForm1::SORClick() {
  Send(PutQuery(link_.RequestBuffer, ui.FTYP->isChecked()));
}

void TForm1::nvramokuClick() {
  // Emptied first: a reply without the NVRAM record leaves the field empty.
  link_.DeviceState.NvramText.Clear();
  Send(PutNvramRead(link_.RequestBuffer));
  ShowNvramText(link_.DeviceState.NvramText);
}

void TForm1::nvramyazClick() {
  const QByteArray text = EncodeForTerminal(ui.nvram->text())
                              .leftJustified(static_cast<qsizetype>(kNvramTextLength), ' ', true);
  Send(PutNvramWrite(link_.RequestBuffer, AsBytes(text).first<kNvramTextLength>()));
}

void TForm1::EEPPRINTClick() {
  const uint32_t length = Bits(ui.buzunluk);
  const uint8_t request_length = PutEepromPrint(link_.RequestBuffer, Bits(ui.badres), length);
  // The terminal prints before it answers: one millisecond more per byte.
  link_.TransactWithReplyWait(request_length, Address(),
                              static_cast<uint16_t>(link_.BaudReplyWait() + length));
}

void TForm1::FTLCDClick() {
  Send(PutDisplayFromEeprom(link_.RequestBuffer, static_cast<uint8_t>(Bits(ui.Sat)),
                            static_cast<uint8_t>(Bits(ui.Sut)), Bits(ui.badres),
                            Bits(ui.buzunluk)));
}

void TForm1::pcramsClick() {
  const QByteArray text = EncodeForTerminal(ui.lcdmsg->text());
  Send(PutScrollingText(link_.RequestBuffer, static_cast<uint8_t>(Bits(ui.satno)),
                        static_cast<uint8_t>(Bits(ui.sure)), AsBytes(text)));
}

void TForm1::pcramrClick() {
  Send(PutScrollingTextClear(link_.RequestBuffer));
}

void TForm1::prm2Click() {
  const auto flags = static_cast<uint8_t>((ui.eps2s->isChecked() ? kCalibrationPs2 : 0) |
                                          (ui.erss->isChecked() ? kCalibrationRs : 0) |
                                          (ui.esent->isChecked() ? kCalibrationSent : 0) |
                                          (ui.ersrow->isChecked() ? kCalibrationRsRow : 0));
  Send(PutCalibration(link_.RequestBuffer, Bits(ui.vkalib), flags));
}

void TForm1::qtnmodClick() {
  Send(PutMode(link_.RequestBuffer, ui.qtnmod->isChecked()));
}

void TForm1::ssaatClick() {
  // The time of day first, then the date.
  const QTime time_of_day = QTime::currentTime();
  const QDate date = QDate::currentDate();
  ssaatClick(time_of_day, date);
}

void TForm1::ssaatClick(QTime time_of_day, QDate date) {
  const ClockReading now{time_of_day.hour(), time_of_day.minute(), time_of_day.second(),
                         date.day(),         date.month(),         date.year()};
  Send(PutSetClock(link_.RequestBuffer, now));
}

}  // namespace volmar
