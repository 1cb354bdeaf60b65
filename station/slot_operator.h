// The operator of a slot's run: the address and the file come from the
// slot's work, message boxes become text for the observer (no box is ever
// shown), progress goes to the observer as a fraction, and the slot's stop
// request asks the procedure to stop after the block in flight.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "procedures/operator.h"
#include "station/slot_observer.h"

namespace volmar::station {

class SlotOperator final : public Operator {
 public:
  // `outside` is asked beside `stop`; nullptr when nothing else stops the slot.
  SlotOperator(SlotObserver& observer, const std::atomic<bool>& stop, bool (*outside)())
      : observer_(observer), stop_(stop), outside_(outside) {}

  // A run on the unit at `address` begins, with its file and EEPROM address.
  void StartRun(uint8_t address, std::string file, uint16_t eeprom_address);

  uint8_t Address() override { return address_; }
  uint16_t EepromAddress() override { return eeprom_address_; }
  void ShowMessage(std::string_view text) override { observer_.Message(text); }
  std::string ChooseFile(FileDialog /*dialog*/) override { return file_; }
  void SetProgress(int percent) override { observer_.Progress(percent / 100.0); }
  void ShowNvramText(const ByteText<16>& /*text*/) override {}
  void WaitingForKey(bool waiting) override;
  bool AbandonRequested() override { return StopRequested(); }
  bool StopRequested() override;
  void ShowBlocks(size_t done, size_t total) override;

 private:
  SlotObserver& observer_;
  const std::atomic<bool>& stop_;
  bool (*outside_)();
  uint8_t address_ = 1;
  uint16_t eeprom_address_ = 0;
  std::string file_;
  size_t keys_asked_ = 0;
};

}  // namespace volmar::station
