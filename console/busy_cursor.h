// The busy cursor: shown over the program while a handler the operator
// started has held the window for more than a moment, and never while the
// operator is asked to act (a dialog is open, the keypad test waits for a key).
#pragma once

#include <QTimer>

namespace volmar {

class BusyCursor final {
 public:
  // How long a handler runs before the busy cursor shows.
  static constexpr int kMomentMs = 500;

  BusyCursor();
  ~BusyCursor();
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

  // A handler the operator started holds the window while this lives.
  class Hold {
   public:
    explicit Hold(BusyCursor& cursor) : cursor_(cursor) { cursor_.Change(+1, 0); }
    ~Hold() { cursor_.Change(-1, 0); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    BusyCursor& cursor_;
  };
  // The operator is asked to act: no busy cursor until Resume, and a whole
  // moment after it before it shows again.
  void Pause() { Change(0, +1); }
  void Resume() { Change(0, -1); }

 private:
  void Change(int holds, int pauses);
  void Show(bool shown);

  int holds_ = 0;
  int pauses_ = 0;
  QTimer moment_;
  bool shown_ = false;
};

}  // namespace volmar
