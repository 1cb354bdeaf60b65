// "Temizle", "Tara" and the two timers: the monitoring cycle and the version
// query.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include "command_codes.h"
#include "int_spin_field.h"
#include "statistics_line.h"
#include "tform1.h"

namespace volmar {

namespace {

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
  request[0] = command::kPoll;
  Send(1);
  request[0] = command::kSecondPoll;
  Send(1);

  const volmar::LinkCounters counters = link_.LinkCounters;
  SetCaption(vhps, QString::number(counters.HPS));
  SetCaption(vtps, QString::number(counters.TPS));
  SetCaption(vps, QString::number(counters.PS));
  counter_row_.Reflow();

  const StatisticsLine line = MakeStatisticsLine(counters);
  request[0] = command::kDisplayText;
  request[1] = 1;
  std::copy(line.begin(), line.end(), request.begin() + 2);
  Send(22);

  if (DOUTEN->isChecked()) {
    const auto outputs =
        static_cast<uint8_t>('0' + (dout1->isChecked() ? 1 : 0) + (dout2->isChecked() ? 2 : 0));
    request[0] = command::kOutputs;
    request[1] = outputs;
    request[2] = static_cast<uint8_t>(0xFF - outputs);
    Send(3);
  }

  if (ntest->isChecked()) {
    // The scan's position is the address field itself: 1 up to taraqtn, then 1.
    adres->SetValue(int64_t{adres->Value()} + 1);
    if (adres->Value() > taraqtn->Value()) adres->SetValue(1);
    SetCaption(qtnvno, VersionUnknown());
    request[0] = command::kVersionQuery;
    Send(1);
  }
}

void TForm1::Timer2Timer() {
  SetCaption(qtnvno, VersionUnknown());
  link_.RequestBuffer[0] = command::kVersionQuery;
  link_.ReplyWait = kVersionReplyWait;
  Send(1);
  link_.ReplyWait = link_.BaudReplyWait;
}

}  // namespace volmar
