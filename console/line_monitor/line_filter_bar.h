// The line monitor's filter bar: address, command, verdict, direction and a
// text to find. Every change tells the settings at once.
#pragma once

#include <QWidget>

#include "console/line_monitor/line_filter.h"

class QComboBox;
class QLineEdit;

namespace volmar {

class LineFilterBar final : public QWidget {
  Q_OBJECT

 public:
  explicit LineFilterBar(QWidget* parent = nullptr);

  LineFilterSettings Settings() const;

  QLineEdit* address = nullptr;
  QLineEdit* command = nullptr;
  QComboBox* verdict = nullptr;
  QComboBox* direction = nullptr;
  QLineEdit* text = nullptr;

 signals:
  void Changed(const volmar::LineFilterSettings& settings);
};

}  // namespace volmar
