// "Temizle", "Tara" and the two timers: the monitoring cycle and the version
// query.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include "int_spin_field.h"
#include "requests.h"
#include "statistics_line.h"
#include "tform1.h"

namespace volmar {

namespace {

constexpr uint16_t kVersionReplyWait = 100;
constexpr uint8_t kStatisticsRow = 1;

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
  Send(PutPoll(request));
  Send(PutSecondPoll(request));

  const volmar::LinkCounters counters = link_.LinkCounters;
  SetCaption(vhps, QString::number(counters.HPS));
  SetCaption(vtps, QString::number(counters.TPS));
  SetCaption(vps, QString::number(counters.PS));
  counter_row_.Reflow();

  const StatisticsLine line = MakeStatisticsLine(counters);
  Send(PutDisplayText(request, kStatisticsRow,
                      {reinterpret_cast<const uint8_t*>(line.data()), line.size()}));

  if (DOUTEN->isChecked()) {
    const auto outputs =
        static_cast<uint8_t>('0' + (dout1->isChecked() ? 1 : 0) + (dout2->isChecked() ? 2 : 0));
    Send(PutOutputs(request, outputs));
  }

  if (ntest->isChecked()) {
    // The scan's position is the address field itself: 1 up to taraqtn, then 1.
    adres->SetValue(int64_t{adres->Value()} + 1);
    if (adres->Value() > taraqtn->Value()) adres->SetValue(1);
    SetCaption(qtnvno, VersionUnknown());
    Send(PutVersionQuery(request));
  }
}

void TForm1::Timer2Timer() {
  SetCaption(qtnvno, VersionUnknown());
  link_.TransactWithReplyWait(PutVersionQuery(link_.RequestBuffer), Address(), kVersionReplyWait);
}

}  // namespace volmar
