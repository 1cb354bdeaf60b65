// An operator at the X server: points, clicks, turns the mouse wheel, types
// and closes windows through the XTest extension, as a person would, so that
// the console takes the input from its window system queue in the order it
// came. The actions run on a thread of their own (Operate) while the test's
// thread turns the console's event loop.
#pragma once

#include <QPoint>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

// Xlib's connection, declared as Xlib declares it.
struct _XDisplay;

namespace volmar::testing {

class XOperator {
 public:
  // Connects to the X server of DISPLAY; ok() is false when there is none.
  XOperator();
  ~XOperator();
  XOperator(const XOperator&) = delete;
  XOperator& operator=(const XOperator&) = delete;

  bool ok() const { return display_ != nullptr; }

  // Each action returns once the X server has taken it.
  void Click(QPoint global);
  // With the right button, which asks for a context menu.
  void RightClick(QPoint global);
  // Notches away from the operator (up) when positive, towards when negative.
  void Wheel(QPoint global, int notches);
  // A key by its X name ("Escape", "7").
  void Key(const char* name);
  // Types printable ASCII text, with Shift where a character needs it, and
  // "\n" as Return: as a keyboard, or a barcode scanner, does.
  void Type(std::string_view text);
  // Gives a window the keyboard focus (there is no window manager to do it).
  void Focus(uint64_t window);
  // The window's close box, as a window manager reports it: WM_DELETE_WINDOW.
  void Close(uint64_t window);

 private:
  void MoveTo(QPoint global);
  void Button(unsigned button);

  _XDisplay* display_ = nullptr;
};

// Runs `script` with an operator of its own on another thread and turns this
// thread's event loop until the script has ended. False when it did not end
// within `timeout_ms` or had no X server.
bool Operate(const std::function<void(XOperator&)>& script, int timeout_ms = 30000);

// Turns the event loop until `done` holds; false after `timeout_ms`.
bool TurnUntil(const std::function<bool()>& done, int timeout_ms = 30000);
// Turns the event loop for `ms` milliseconds.
void TurnFor(int ms);

}  // namespace volmar::testing
