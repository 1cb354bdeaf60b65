#include "station/slot_operator.h"

#include "procedures/keypad_check_steps.h"

namespace volmar::station {

void SlotOperator::StartRun(uint8_t address, std::string file, uint16_t eeprom_address) {
  address_ = address;
  file_ = std::move(file);
  eeprom_address_ = eeprom_address;
  keys_asked_ = 0;
}

void SlotOperator::WaitingForKey(bool waiting) {
  // The keypad test asks for its keys in the order of its table, each once.
  if (!waiting || keys_asked_ >= KeypadTestSteps.size()) return;
  const KeypadTestStep& step = KeypadTestSteps[keys_asked_++];
  // The prompt is padded to the display's 20 characters.
  const std::string_view prompt = step.prompt.substr(0, step.prompt.find_last_not_of(' ') + 1);
  observer_.KeyAsked(keys_asked_, KeypadTestSteps.size(), prompt);
}

bool SlotOperator::StopRequested() {
  return stop_.load(std::memory_order_relaxed) || (outside_ != nullptr && outside_());
}

void SlotOperator::ShowBlocks(size_t done, size_t total) {
  if (total == 0) return;
  observer_.Progress(static_cast<double>(done) / static_cast<double>(total));
}

}  // namespace volmar::station
