// "Temizle", "Tara" and the two timers: the monitoring cycle and the version
// query.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include "int_spin_field.h"
#include "statistics_line.h"
#include "tform1.h"

namespace {

constexpr uint8_t kPoll = 70;
constexpr uint8_t kSecondPoll = 89;
constexpr uint8_t kDisplayRow = 12;
constexpr uint8_t kOutputs = 51;
constexpr uint8_t kVersionQuery = 99;
constexpr uint16_t kVersionReplyWait = 100;

QString VersionUnknown() {
  return QStringLiteral("QTN Versiyon No : ? ");
}

}  // namespace

void TForm1::temizClick() {
  for (QLineEdit* field : {vctr0, vctr1, vdin, venc, vveri, vtus, extdat}) field->clear();
  link_.LinkCounters = {};
}

void TForm1::sioqtnClick() {
  // start() begins a fresh interval: the first cycle comes 400 ms after checking.
  if (sioqtn->isChecked()) {
    Timer1->start();
  } else {
    Timer1->stop();
  }
}

void TForm1::Timer1Timer() {
  auto& request = link_.RequestBuffer;
  request[0] = kPoll;
  Send(1);
  request[0] = kSecondPoll;
  Send(1);

  const volmar::LinkCounters counters = link_.LinkCounters;
  SetCaption(vhps, QString::number(counters.HPS));
  SetCaption(vtps, QString::number(counters.TPS));
  SetCaption(vps, QString::number(counters.PS));

  const StatisticsLine line = MakeStatisticsLine(counters);
  request[0] = kDisplayRow;
  request[1] = 1;
  std::copy(line.begin(), line.end(), request.begin() + 2);
  Send(22);

  if (DOUTEN->isChecked()) {
    const auto outputs =
        static_cast<uint8_t>('0' + (dout1->isChecked() ? 1 : 0) + (dout2->isChecked() ? 2 : 0));
    request[0] = kOutputs;
    request[1] = outputs;
    request[2] = static_cast<uint8_t>(0xFF - outputs);
    Send(3);
  }

  if (ntest->isChecked()) {
    // The scan's position is the address field itself: 1 up to taraqtn, then 1.
    adres->SetValue(int64_t{adres->Value()} + 1);
    if (adres->Value() > taraqtn->Value()) adres->SetValue(1);
    SetCaption(qtnvno, VersionUnknown());
    request[0] = kVersionQuery;
    Send(1);
  }
}

void TForm1::Timer2Timer() {
  SetCaption(qtnvno, VersionUnknown());
  link_.RequestBuffer[0] = kVersionQuery;
  link_.ReplyWait = kVersionReplyWait;
  Send(1);
  link_.ReplyWait = link_.BaudReplyWait;
}
