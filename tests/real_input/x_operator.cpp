/*
 * Plays a person's mouse and keyboard on a second thread while the calling thread keeps serving Qt
 * events. Operate opens a new X connection for each script and joins the thread before it returns,
 * so a script may capture the caller's locals by reference. Xlib buffers requests, so each action
 * ends with XSync, which sends them and waits until the server has processed them. TurnUntil is
 * the wait beneath Operate and also serves tests directly.
 */
#include "tests/real_input/x_operator.h"

#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <thread>

// Xlib's macros (Bool, Status, None) clash with Qt's names: after Qt.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace volmar::testing {

XOperator::XOperator() : display_(XOpenDisplay(nullptr)) {}

XOperator::~XOperator() {
  if (display_ != nullptr) XCloseDisplay(display_);
}

void XOperator::MoveTo(QPoint global) {
  // Screen -1 means the screen the pointer is already on.
  XTestFakeMotionEvent(display_, -1, global.x(), global.y(), CurrentTime);
  XSync(display_, False);
}

void XOperator::Button(unsigned button) {
  XTestFakeButtonEvent(display_, button, True, CurrentTime);
  XTestFakeButtonEvent(display_, button, False, CurrentTime);
  XSync(display_, False);
}

void XOperator::Click(QPoint global) {
  MoveTo(global);
  Button(1);
}

void XOperator::RightClick(QPoint global) {
  MoveTo(global);
  Button(3);
}

void XOperator::Wheel(QPoint global, int notches) {
  MoveTo(global);
  // Buttons 4 and 5 are the wheel's two directions.
  for (int i = 0; i < (notches < 0 ? -notches : notches); ++i) Button(notches > 0 ? 4 : 5);
}

void XOperator::Key(const char* name) {
  const KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(name));
  XTestFakeKeyEvent(display_, code, True, CurrentTime);
  XTestFakeKeyEvent(display_, code, False, CurrentTime);
  XSync(display_, False);
}

void XOperator::Type(std::string_view text) {
  const KeyCode shift = XKeysymToKeycode(display_, XK_Shift_L);
  for (const char c : text) {
    // Printable ASCII characters are keysyms of their own code.
    const KeySym sym = c == '\n' ? XK_Return : static_cast<KeySym>(static_cast<unsigned char>(c));
    const KeyCode code = XKeysymToKeycode(display_, sym);
    // Index 0 is the key's plain symbol, index 1 the one with Shift. On a US layout 'Q' finds the
    // key giving 'q' then 'Q', so Shift is held; '-' matches at index 0 and goes without.
    const bool shifted = XkbKeycodeToKeysym(display_, code, 0, 0) != sym &&
                         XkbKeycodeToKeysym(display_, code, 0, 1) == sym;
    if (shifted) XTestFakeKeyEvent(display_, shift, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    if (shifted) XTestFakeKeyEvent(display_, shift, False, CurrentTime);
  }
  XSync(display_, False);
}

void XOperator::Focus(uint64_t window) {
  XSetInputFocus(display_, static_cast<Window>(window), RevertToParent, CurrentTime);
  XSync(display_, False);
}

void XOperator::Close(uint64_t window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = static_cast<Window>(window);
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window,
  // which decides itself whether to close.
  XSendEvent(display_, static_cast<Window>(window), False, NoEventMask, &event);
  XSync(display_, False);
}

bool Operate(const std::function<void(XOperator&)>& script, int timeout_ms) {
  std::atomic<bool> done{false};
  std::atomic<bool> connected{false};
  std::thread thread([&] {
    XOperator person;
    // Without a connection the script is skipped, because the actions use `display_` unchecked.
    connected = person.ok();
    if (person.ok()) script(person);
    done = true;
  });
  const bool ended = TurnUntil([&] { return done.load(); }, timeout_ms);
  // A script that hangs is a failed test; it still has to end before `thread` goes.
  if (!ended) TurnUntil([&] { return done.load(); }, 24 * 3600 * 1000);
  thread.join();
  // A script that ends only during the second wait still gives false: `ended` keeps the first
  // wait's answer.
  return ended && connected;
}

bool TurnUntil(const std::function<bool()>& done, int timeout_ms) {
  if (done()) return true;
  // The loop the program's main loop is (QApplication::exec), looking at
  // `done` between the events it serves.
  QEventLoop loop;
  QTimer look;
  // `done` is sampled every 5 ms on this thread, so a state that comes and goes between two looks
  // can be missed.
  QObject::connect(&look, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  look.start(5);
  QTimer::singleShot(timeout_ms, &loop, &QEventLoop::quit);
  loop.exec();
  // Either timer may have ended the loop, so the condition itself is asked once more.
  return done();
}

void TurnFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace volmar::testing
