// The operator's input taken out of the event stream while the console is
// busy, and handed back to its receiver later as if it came then.
#pragma once

#include <QPointer>
#include <functional>
#include <memory>

class QEvent;
class QObject;

namespace volmar {

// Clicks, wheel, keys, context menu requests and the window system's close.
bool IsOperatorInput(const QEvent* event);

class WaitingInput {
 public:
  // `watched` is its receiver: a window, or a widget when the input was sent
  // to it directly. `at_level` says where it is to be handed back.
  WaitingInput(QObject* watched, const QEvent* event, int at_level);

  // Sends it to its receiver, unless that was closed or hidden meanwhile.
  void HandBack() const;

  int level;

 private:
  QPointer<QObject> receiver_;
  int type_;  // QEvent::Type
  std::function<std::unique_ptr<QEvent>()> remake_;
};

}  // namespace volmar
