#include "demo/demo_windows.h"

#include <QPushButton>
#include <QScreen>
#include <algorithm>

#include "console/tform1.h"
#include "demo/terminal_window.h"

namespace volmar {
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

void ShowDemoWindows(TForm1& console, TerminalWindow& terminal) {
  // The demo ends with the console's window, whether or not this one is open.
  terminal.setAttribute(Qt::WA_QuitOnClose, false);
  // The keypad must take clicks while the keypad test waits for a key.
  console.gate().AddOpenWindow(&terminal);
  QObject::connect(terminal.line_monitor, &QPushButton::clicked, &console,
                   &TForm1::ShowLineMonitor);
  PlaceSideBySide(console, terminal);
  console.show();
  terminal.show();
}

}  // namespace volmar
