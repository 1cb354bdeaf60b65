// "Temizle", "Tara" and the two timers: the monitoring cycle and the version
// query.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <optional>

#include "console/int_spin_field.h"
#include "console/tform1.h"
#include "link/protocol/requests.h"
#include "procedures/monitoring_cycle.h"
#include "procedures/version_query.h"

namespace volmar {

void TForm1::temizClick() {
  for (const ValueField& shown : kValueFields) (ui.*shown.edit)->clear();
  link_.LinkCounters = {};
}

void TForm1::sioqtnClick() {
  // start() begins a fresh interval: the first cycle comes 400 ms after checking.
  if (ui.sioqtn->isChecked()) {
    ui.Timer1->start();
  } else {
    ui.Timer1->stop();
  }
}

void TForm1::Timer1Timer() {
  std::optional<DigitalOutputs> outputs;
  if (ui.DOUTEN->isChecked())
    outputs = DigitalOutputs{ui.dout1->isChecked(), ui.dout2->isChecked()};
  RunMonitoringCycle(link_, *this, outputs);

  if (ui.ntest->isChecked()) {
    // The scan's position is the address field itself: 1 up to taraqtn, then 1.
    ui.adres->SetValue(int64_t{ui.adres->Value()} + 1);
    if (ui.adres->Value() > ui.taraqtn->Value()) ui.adres->SetValue(1);
    ui.qtnvno->Ask([this] { Send(PutVersionQuery(link_.RequestBuffer)); });
  }
}

void TForm1::ShowLinkCounters(const LinkCounters& counters) {
  SetCaption(ui.vhps, QString::number(counters.HPS));
  SetCaption(ui.vtps, QString::number(counters.TPS));
  SetCaption(ui.vps, QString::number(counters.PS));
  counter_row_.Reflow();
}

void TForm1::Timer2Timer() {
  ui.qtnvno->Ask([this] { QueryVersion(link_, *this); });
}

}  // namespace volmar
