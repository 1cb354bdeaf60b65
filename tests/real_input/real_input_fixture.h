// The console as it runs in production (EventLoopClock, POSIX ports, real
// timers) on the xcb platform, against simulated terminals behind
// pseudo-terminals, with the operator's input coming through the X server.
// Real time: every wait is for a condition with a generous timeout, and the
// checks count cycles and requests; the few that measure milliseconds allow
// for the time a loaded machine takes to hand a frame from one thread to
// another.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

#include "console/event_loop_clock.h"
#include "console/tform1.h"
#include "console/widget_dialogs.h"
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

// Notes when each press of a mouse button reaches the program from the X
// server, before the console's window holds it back or takes it.
class PressArrivals final : public QObject {
 public:
  PressArrivals() { QCoreApplication::instance()->installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress && event->spontaneous() &&
        watched->isWindowType())
      at_us.push_back(volmar::SystemClock().NowUs());
    return false;
  }
  std::vector<uint64_t> at_us;
};

// The console's dialogs: scripted, as in the window's other tests, until
// `on_screen` is set; from then on the production dialogs over that window,
// which the operator answers through the X server. Messages are noted
// either way.
class SwitchableDialogs final : public OperatorDialogs {
 public:
  void Message(const QString& text) override { MessageWithDetails(text, {}); }
  void MessageWithDetails(const QString& text, const QString& details) override {
    messages.push_back(text);
    if (on_screen == nullptr) return;
    ++showing;
    WidgetDialogs(on_screen).MessageWithDetails(text, details);
    --showing;
  }
  QString OpenFile(volmar::FileDialog dialog) override {
    return on_screen != nullptr ? WidgetDialogs(on_screen).OpenFile(dialog) : QString();
  }

  std::vector<QString> messages;
  QWidget* on_screen = nullptr;
  // Message boxes on the screen whose call has not returned.
  int showing = 0;
};

// Runs `read` on the console's thread and returns its result; called from
// the operator's thread, while the console's thread turns an event loop.
template <typename Read>
auto OnConsoleThread(Read&& read) {
  std::invoke_result_t<Read> result{};
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [&] { result = read(); }, Qt::BlockingQueuedConnection);
  return result;
}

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
    form.ui.comini->trigger();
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

  // From the operator's thread: waits until `polls` more poll frames have
  // been heard; a cycle sends three when the terminal does not answer.
  bool MorePolls(size_t polls, int timeout_ms = 10000) {
    return HeardWithin(70, Count(70) + polls, timeout_ms);
  }
  // From the operator's thread: the centre of the button `which` of the
  // dialog now open, once it is on the screen; nothing after `timeout_ms`.
  std::optional<QPoint> WaitForDialogButton(QDialogButtonBox::StandardButton which,
                                            int timeout_ms = 10000) {
    for (int waited = 0; waited < timeout_ms; waited += 20) {
      const std::optional<QPoint> centre = OnConsoleThread([which]() -> std::optional<QPoint> {
        const QDialog* dialog = OpenDialog();
        if (dialog == nullptr || !dialog->windowHandle()->isExposed()) return std::nullopt;
        const auto* buttons = dialog->findChild<QDialogButtonBox*>();
        QPushButton* button = buttons != nullptr ? buttons->button(which) : nullptr;
        if (button == nullptr || !button->isVisible()) return std::nullopt;
        return Centre(button);
      });
      if (centre) return centre;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
  }
  // From the operator's thread: waits until no dialog is open.
  bool WaitForNoDialog(int timeout_ms = 10000) {
    for (int waited = 0; waited < timeout_ms; waited += 20) {
      if (OnConsoleThread([] { return OpenDialog() == nullptr; })) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  // From the operator's thread: rejects any dialog still open, so that a
  // failed check does not leave the test waiting for it.
  void RejectOpenDialog() {
    OnConsoleThread([] {
      if (QDialog* dialog = OpenDialog()) dialog->reject();
      return true;
    });
  }
  static QDialog* OpenDialog() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QDialog*>(window);
      if (dialog != nullptr && dialog->isVisible()) return dialog;
    }
    return nullptr;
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
  SwitchableDialogs dialogs;
  TForm1 form{clock, ports, dialogs};
  // After the console's window: sees each press before the window does.
  PressArrivals presses;
};

}  // namespace volmar::testing
