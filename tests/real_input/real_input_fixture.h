// The console as it runs in production (EventLoopClock, POSIX ports, real
// timers) on the xcb platform, against simulated terminals behind
// pseudo-terminals, with the operator's input coming through the X server.
// Real time: every wait is for a condition with a generous timeout, and the
// checks count cycles and requests, never milliseconds.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "console/event_loop_clock.h"
#include "console/tform1.h"
#include "link/port/posix_port.h"
#include "sim/pty_server.h"
#include "tests/real_input/x_operator.h"
#include "tests/support/console_fixture.h"

namespace volmar::testing {

using volmar::sim::Request;

// Calls `hidden` when `widget` is hidden, and notes when.
class HideWatch final : public QObject {
 public:
  HideWatch(QWidget* widget, std::function<void()> hidden) : hidden_(std::move(hidden)) {
    widget->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Hide && at_us == 0) {
      at_us = volmar::SystemClock().NowUs();
      hidden_();
    }
    return false;
  }
  uint64_t at_us = 0;

 private:
  std::function<void()> hidden_;
};

class RealInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.ok()) << "no pseudo-terminals";
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  }

  // COM > `baud`, then "Kosulla".
  void SetUpLine(QAction* baud) {
    baud->trigger();
    form.comini->trigger();
    ASSERT_EQ(dialogs.messages, std::vector<QString>{"com1: Portu Koşullandı..."});
  }
  // The keypad test polls with the reply wait as it stands: a long one, so
  // that a busy machine does not make the answering terminal look lost.
  void GenerousReplyWait() { form.link().ReplyWait = 300; }
  // Unplugs terminal 1: it hears nothing and answers nothing.
  void Unplug() {
    server.WithLine(
        [](volmar::sim::SimulatedLine& line) { line.terminal(1).faults().no_answer.Always(); });
  }

  std::vector<Request> Heard() {
    return server.WithLine([](volmar::sim::SimulatedLine& line) { return line.Requests(); });
  }
  // The command bytes heard from `from` on.
  std::vector<uint8_t> Commands(size_t from = 0) {
    std::vector<uint8_t> commands;
    const std::vector<Request> heard = Heard();
    for (size_t i = from; i < heard.size(); ++i) commands.push_back(heard[i].payload.at(0));
    return commands;
  }
  // Monitoring cycles whose first frame (the first attempt of the poll)
  // arrived at `since_us` or later (and before `until_us`).
  size_t CyclesStartedSince(uint64_t since_us) {
    return CyclesStartedBetween(since_us, UINT64_MAX);
  }
  size_t CyclesStartedBetween(uint64_t since_us, uint64_t until_us) {
    size_t cycles = 0;
    uint8_t previous = 0;
    for (const Request& request : Heard()) {
      const uint8_t command = request.payload.at(0);
      if (command == 70 && previous != 70 && request.time_us >= since_us &&
          request.time_us < until_us)
        ++cycles;
      // The version query of Timer2 runs between cycles.
      if (command != 99) previous = command;
    }
    return cycles;
  }
  // Waits on the operator's thread until the terminal has heard `count`
  // requests with the command `command`.
  bool HeardWithin(uint8_t command, size_t count, int timeout_ms = 20000) {
    for (int waited = 0; waited < timeout_ms; waited += 5) {
      size_t seen = 0;
      for (const Request& request : Heard()) seen += request.payload.at(0) == command ? 1 : 0;
      if (seen >= count) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  uint64_t NowUs() { return server.NowUs(); }
  // Requests with the command `command`, all or from `since_us` on.
  size_t Count(uint8_t command) { return CountSince(command, 0); }
  size_t CountSince(uint8_t command, uint64_t since_us) {
    size_t count = 0;
    for (const Request& request : Heard())
      count += request.payload.at(0) == command && request.time_us >= since_us ? 1 : 0;
    return count;
  }

  QPoint MenuTitle(QMenu* menu) {
    const QRect title = form.menuBar()->actionGeometry(menu->menuAction());
    return form.menuBar()->mapToGlobal(title.center());
  }
  static QPoint Centre(QWidget* widget) { return widget->mapToGlobal(widget->rect().center()); }
  uint64_t FormWindow() { return form.winId(); }

  volmar::sim::PtyServer server;
  EventLoopClock clock;
  volmar::PosixPortProvider ports{{{"com1:", server.MainPath()}, {"com2:", server.AuxPath()}},
                                  clock};
  ScriptedDialogs dialogs;
  TForm1 form{clock, ports, dialogs};
};

}  // namespace volmar::testing
