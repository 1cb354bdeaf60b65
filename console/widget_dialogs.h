// The production dialogs: QMessageBox and QFileDialog over the window.
#pragma once

#include "console/operator_dialogs.h"

class QWidget;

namespace volmar {

class WidgetDialogs final : public OperatorDialogs {
 public:
  explicit WidgetDialogs(QWidget* parent = nullptr) : parent_(parent) {}
  void set_parent(QWidget* parent) { parent_ = parent; }

  void Message(const QString& text) override;
  void MessageWithDetails(const QString& text, const QString& details) override;
  QString OpenFile(volmar::FileDialog dialog) override;

 private:
  QWidget* parent_;
};

}  // namespace volmar
