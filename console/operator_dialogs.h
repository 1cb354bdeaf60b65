// The modal dialogs the window shows its operator: message boxes with one
// button and the two file-open dialogs. Production shows real dialogs; tests
// script the operator.
#pragma once

#include <QString>

#include "procedures/operator.h"

namespace volmar {

class OperatorDialogs {
 public:
  virtual ~OperatorDialogs() = default;
  // Shows `text` in a modal box with one button; returns when it is closed.
  virtual void Message(const QString& text) = 0;
  // The same box with `details` below the text (why something failed).
  virtual void MessageWithDetails(const QString& text, const QString& /*details*/) {
    Message(text);
  }
  // Shows the dialog with an empty file name; the chosen path, or an empty
  // string when the operator cancelled.
  virtual QString OpenFile(volmar::FileDialog dialog) = 0;
};

}  // namespace volmar
