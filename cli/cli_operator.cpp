#include "cli/cli_operator.h"
#include "cli/messages.h"

#include <ostream>

#include "cli/interrupt.h"
#include "procedures/keypad_check_steps.h"

namespace volmar::cli {

void CliOperator::StartStep(uint8_t address, std::string file, uint16_t eeprom_address) {
  address_ = address;
  file_ = std::move(file);
  eeprom_address_ = eeprom_address;
  keys_asked_ = 0;
}

void CliOperator::ShowMessage(std::string_view text) {
  if (notes_ != nullptr) *notes_ << int{address_} << ": " << text << '\n' << std::flush;
}

std::string CliOperator::ChooseFile(FileDialog /*dialog*/) {
  return file_;
}

void CliOperator::WaitingForKey(bool waiting) {
  // The keypad test asks for its keys in the order of its table, each once.
  if (!waiting || keys_asked_ >= KeypadTestSteps.size()) return;
  const KeypadTestStep& step = KeypadTestSteps[keys_asked_++];
  if (notes_ == nullptr) return;
  // The prompt is padded to the display's 20 characters.
  const std::string_view prompt = step.prompt.substr(0, step.prompt.find_last_not_of(' ') + 1);
  *notes_ << int{address_} << ": "
          << Fill(_("key %1/%2, the display asks: %3 (Ctrl+C abandons)"),
                  {std::to_string(keys_asked_), std::to_string(KeypadTestSteps.size()), prompt})
          << '\n'
          << std::flush;
}

bool CliOperator::AbandonRequested() {
  return Interrupted();
}

bool CliOperator::StopRequested() {
  return Interrupted();
}

}  // namespace volmar::cli
