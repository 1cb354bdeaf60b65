// VOLMAR50 demo: the console on two simulated terminals behind
// pseudo-terminals, beside a window that shows terminal 1 and lets the
// operator press its keys. Like the console, it reads no options and no files.
#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <algorithm>
#include <cstdio>

#include "demo_wiring.h"
#include "event_loop_clock.h"
#include "posix_port.h"
#include "terminal_window.h"
#include "tform1.h"
#include "widget_dialogs.h"

namespace {

// The terminal window to the right of the console; when the screen is too
// narrow for both at the console's designed place, the pair moves left.
void PlaceSideBySide(QWidget& console, QWidget& terminal) {
  constexpr int kGap = 16;
  terminal.adjustSize();
  const QRect screen = console.screen()->availableGeometry();
  // Room for the window frames too.
  const int width = console.width() + 2 * kGap + terminal.width();
  const int left = std::max(screen.left(), std::min(console.x(), screen.right() - width));
  console.move(left, console.y());
  terminal.move(left + console.width() + kGap, console.y());
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  // Declared first so that it outlives the window's open ports.
  volmar::DemoWiring wiring;
  if (!wiring.ok()) {
    const char* text = "The pseudo-terminals of the simulated terminals could not be created.";
    std::fputs(text, stderr);
    std::fputc('\n', stderr);
    QMessageBox::critical(nullptr, QStringLiteral("VOLMAR50 demo"), QString::fromUtf8(text));
    return 1;
  }

  volmar::EventLoopClock clock;
  volmar::PosixPortProvider ports(wiring.PortDevices(), clock);
  volmar::WidgetDialogs dialogs;
  volmar::TForm1 form(clock, ports, dialogs);
  dialogs.set_parent(&form);

  // A window of the console's own: closing the console ends the demo.
  auto* terminal = new volmar::TerminalWindow(wiring.Access(), &form);
  // The keypad must take clicks while the keypad test waits for a key.
  form.gate().AddOpenWindow(terminal);

  PlaceSideBySide(form, *terminal);
  form.show();
  terminal->show();
  return QApplication::exec();
}
