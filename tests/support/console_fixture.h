// The window against simulated terminals on virtual time. Nothing here turns
// the event loop: timer ticks are delivered by hand (Tick), or by the clock
// while a handler waits (TickingClock), so no real time enters a test.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTimerEvent>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "console/int_spin_field.h"
#include "console/operator_dialogs.h"
#include "console/tform1.h"
#include "link/clock.h"
#include "sim/in_memory_ports.h"
#include "sim/simulated_line.h"
#include "tests/support/bytes.h"
#include "tests/support/qt_print.h"

namespace volmar::testing {

// The operator: reads every message box and answers file dialogs from a queue.
class ScriptedDialogs final : public OperatorDialogs {
 public:
  void Message(const QString& text) override {
    messages.push_back(text);
    details.emplace_back();
    if (while_message_open) while_message_open();
  }
  void MessageWithDetails(const QString& text, const QString& text_details) override {
    Message(text);
    details.back() = text_details;
  }
  QString OpenFile(volmar::FileDialog dialog) override {
    file_dialogs.push_back(dialog);
    if (files.empty()) return {};
    QString path = files.front();
    files.pop_front();
    return path;
  }

  std::vector<QString> messages;
  // The details of each message; empty for a box without.
  std::vector<QString> details;
  std::function<void()> while_message_open;
  std::deque<QString> files;
  std::vector<volmar::FileDialog> file_dialogs;
};

// A timer's timeout, delivered the way the event loop would.
inline void Tick(QTimer* timer) {
  ASSERT_TRUE(timer->isActive()) << timer->objectName().toStdString();
  QTimerEvent event(timer->timerId());
  QCoreApplication::sendEvent(timer, &event);
}

// Virtual time on which the window's running timers fall due while a handler
// waits, as real timers would during a long exchange.
class TickingClock final : public volmar::Clock {
 public:
  explicit TickingClock(volmar::VirtualClock& time) : time_(time) {}

  void SleepMs(uint32_t ms) override {
    time_.SleepMs(ms);
    if (during_sleep) during_sleep();
    for (Watched& watched : watched_) FireIfDue(watched);
  }
  uint64_t NowUs() override { return time_.NowUs(); }

  // From now on `timer` falls due every interval while it runs, counted from
  // now when it runs already.
  void Watch(QTimer* timer) { watched_.push_back({timer, timer->isActive() ? Due(timer) : 0}); }
  void Unwatch() { watched_.clear(); }

  std::function<void()> during_sleep;

 private:
  struct Watched {
    QTimer* timer;
    uint64_t due_us;  // 0: not running when last looked at
  };

  void FireIfDue(Watched& watched) {
    if (!watched.timer->isActive()) {
      watched.due_us = 0;
      return;
    }
    if (watched.due_us == 0) watched.due_us = Due(watched.timer);
    while (time_.NowUs() >= watched.due_us) {
      Tick(watched.timer);
      watched.due_us += uint64_t(watched.timer->interval()) * 1000;
    }
  }
  // One interval from now.
  uint64_t Due(const QTimer* timer) { return time_.NowUs() + uint64_t(timer->interval()) * 1000; }

  volmar::VirtualClock& time_;
  std::vector<Watched> watched_;
};

class ConsoleTest : public ::testing::Test {
 protected:
  ConsoleTest() { terminal.SetLively(false, 0); }

  // COM > Kosulla with the marks as they stand.
  void Kosulla() { form.ui.comini->trigger(); }

  // What waited during the last handler, as the event loop serves it once
  // the handler has ended: the input that came, then the ticks that fell due.
  void CatchUp() {
    for (int turn = 0; turn < 1000 && !form.gate().caught_up(); ++turn)
      QCoreApplication::sendPostedEvents(&form.gate(), QEvent::MetaCall);
    ASSERT_TRUE(form.gate().caught_up());
  }

  std::vector<Bytes> Payloads(size_t from = 0) const {
    std::vector<Bytes> payloads;
    const auto& requests = line.Requests();
    for (size_t i = from; i < requests.size(); ++i) payloads.push_back(requests[i].payload);
    return payloads;
  }
  std::vector<uint8_t> Addresses(size_t from = 0) const {
    std::vector<uint8_t> addresses;
    const auto& requests = line.Requests();
    for (size_t i = from; i < requests.size(); ++i) addresses.push_back(requests[i].address);
    return addresses;
  }
  // The command bytes of the requests heard from `from` on.
  std::vector<uint8_t> Commands(size_t from = 0) const {
    std::vector<uint8_t> commands;
    for (const Bytes& payload : Payloads(from)) commands.push_back(payload.at(0));
    return commands;
  }

  volmar::VirtualClock time;
  TickingClock clock{time};
  volmar::sim::SimulatedLine line;
  volmar::sim::Terminal& terminal = line.AddTerminal(1);
  volmar::sim::InMemoryPorts ports{time, line};
  ScriptedDialogs dialogs;
  TForm1 form{clock, ports, dialogs};
};

}  // namespace volmar::testing
