// The "Simulated terminal" window: shows one simulated terminal as its owner
// would see it (the display rows, the output lamps, counters, encoder, mode)
// and lets the operator act on it: flip its digital inputs, press the keys
// of its keypad and make it misbehave. It reads the line every 100 ms while
// it is shown.
#pragma once

#include <QWidget>
#include <array>
#include <cstdint>
#include <string>

#include "demo/line_access.h"
#include "demo/terminal_keys.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTimer;

namespace volmar::sim {
class Terminal;
}

namespace volmar {

class TerminalWindow final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kRefreshMs = 100;

  explicit TerminalWindow(LineAccess access, QWidget* parent = nullptr);

  // The address of the terminal shown.
  uint8_t ShownAddress() const;
  // Reads the shown terminal and updates every control.
  void Refresh();

  QComboBox* terminal_selector = nullptr;
  // Opens the console's "Line monitor"; wired by whoever shows both windows.
  QPushButton* line_monitor = nullptr;
  std::array<QLabel*, 8> display_rows{};
  QLabel* output1_lamp = nullptr;
  QLabel* output2_lamp = nullptr;
  std::array<QCheckBox*, 8> input_switches{};
  QCheckBox* moving_values = nullptr;
  QLabel* counter0 = nullptr;
  QLabel* counter1 = nullptr;
  QLabel* encoder = nullptr;
  QLabel* mode = nullptr;
  QLabel* nvram = nullptr;
  std::array<QPushButton*, kTerminalKeys.size()> key_buttons{};
  QLabel* queued_keys = nullptr;
  QCheckBox* no_answer = nullptr;
  QCheckBox* wrong_crc = nullptr;
  QCheckBox* setup_mode = nullptr;
  QTimer* refresh_timer = nullptr;

 protected:
  // Reads the line only while the window is shown.
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QWidget* BuildDisplay();
  QWidget* BuildValues();
  QWidget* BuildKeypad();
  QWidget* BuildFaults();
  // Runs `change` on the shown terminal under the line's guard, then refreshes.
  void Change(const std::function<void(volmar::sim::Terminal&, uint64_t now_us)>& change);
  void SetInput(int bit, bool on);

  LineAccess access_;
};

}  // namespace volmar
